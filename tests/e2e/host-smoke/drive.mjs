// WebDriver checks of the webview host, with plain HTTP calls to WebKitWebDriver.
//   node drive.mjs <driver url> <program> [program arguments...]
// The program is expected to answer the stand-in commands of quellorn-host-smoke
// when SMOKE_STANDIN=1 (the default); with SMOKE_STANDIN=0 only checks that the
// real program answers too are run.
import { writeFileSync } from "node:fs";
import { join } from "node:path";

const [driver, program, ...programArgs] = process.argv.slice(2);
const standIn = (process.env.SMOKE_STANDIN ?? "1") === "1";
const out = process.env.SMOKE_OUT ?? "/tmp";
let failures = 0;

async function http(method, path, body) {
  const response = await fetch(driver + path, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
  return json.value;
}

async function startSession() {
  const value = await http("POST", "/session", {
    capabilities: {
      alwaysMatch: {
        "webkitgtk:browserOptions": { binary: program, args: ["--automation", ...programArgs] },
      },
    },
  });
  const session = value.sessionId;
  const run = (script, args = []) => http("POST", `/session/${session}/execute/sync`, { script, args });
  const runAsync = (script, args = []) => http("POST", `/session/${session}/execute/async`, { script, args });
  const invoke = (name, args) =>
    runAsync(
      `const [name, args, done] = arguments;
       window.__QUELLORN__.invoke(name, args === null ? undefined : args)
         .then((v) => done({ ok: true, v }), (e) => done({ ok: false, e }));`,
      [name, args ?? null],
    );
  // The page is ours and the bridge is defined once the document has loaded.
  for (let i = 0; i < 100; i++) {
    const ready = await run(
      "return document.readyState === 'complete' && typeof window.__QUELLORN__ === 'object' && location.href;",
    );
    if (ready) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  return { session, run, runAsync, invoke, end: () => http("DELETE", `/session/${session}`).catch(() => {}) };
}

// JSON with object members in key order, so that equal values compare equal.
function canonical(value) {
  if (Array.isArray(value)) return `[${value.map(canonical).join(",")}]`;
  if (value !== null && typeof value === "object")
    return `{${Object.keys(value).sort().map((k) => `${JSON.stringify(k)}:${canonical(value[k])}`).join(",")}}`;
  return JSON.stringify(value);
}

function check(label, actual, expected) {
  const a = canonical(actual);
  const e = canonical(expected);
  if (a === e) console.log(`PASS ${label}`);
  else {
    failures++;
    console.log(`FAIL ${label}\n     got      ${a}\n     expected ${e}`);
  }
}

function checkThat(label, ok, detail) {
  if (ok) console.log(`PASS ${label}`);
  else {
    failures++;
    console.log(`FAIL ${label}: ${JSON.stringify(detail)}`);
  }
}

const first = await startSession();
try {
  check("page is our own", await first.run("return location.href"), "quellorn-app://localhost/index.html");
  check("os value", await first.run("return window.__QUELLORN__.os.platform"), "linux");
  check("window label", await first.run("return window.__QUELLORN__.metadata.currentWindow.label"), "main");
  checkThat("os version", (await first.run("return window.__QUELLORN__.os.version")).length > 0);
  check("plugin:os|platform", await first.invoke("plugin:os|platform"), { ok: true, v: "linux" });
  check("plugin:app|version", await first.invoke("plugin:app|version"), { ok: true, v: "0.7.10" });
  check("plugin:window|maximize refused", await first.invoke("plugin:window|maximize", { label: "main" }), {
    ok: false,
    e: "plugin:window|maximize not allowed",
  });
  check("plugin:dialog|save refused", await first.invoke("plugin:dialog|save", {}), {
    ok: false,
    e: "plugin:dialog|save not allowed",
  });
  check("plugin:window|title", await first.invoke("plugin:window|title", { label: "main" }), {
    ok: true,
    v: "Quellorn",
  });
  check("plugin:window|inner_size", await first.invoke("plugin:window|inner_size", { label: "main" }), {
    ok: true,
    v: { height: 900, width: 1440 },
  });
  check("plugin:window|is_maximized", await first.invoke("plugin:window|is_maximized", { label: "main" }), {
    ok: true,
    v: false,
  });
  check("plugin:window|is_decorated", await first.invoke("plugin:window|is_decorated", { label: "main" }), {
    ok: true,
    v: false,
  });
  check("unknown command", await first.invoke("no_such_command"), {
    ok: false,
    e: "Command no_such_command not found",
  });
  check("ping", (await first.invoke("ping")).ok, true);
  checkThat(
    "arguments too deep",
    (await first.runAsync(
      `const done = arguments[0];
       let a = {}; let inner = a;
       for (let i = 0; i < 130; i++) { inner.x = {}; inner = inner.x; }
       window.__QUELLORN__.invoke('ping', a).then((v) => done('resolved'), (e) => done(e));`,
    )).startsWith("recursion limit exceeded at line 1 column "),
  );
  check("arguments not an object", await first.invoke("ping", [1, 2]), {
    ok: false,
    e: "invalid args for command `ping`: the arguments are not a JSON object",
  });

  // Content security policy from the response header: eval is not a permitted source.
  check("CSP blocks eval", await first.run("try { eval('1'); return 'ran'; } catch (e) { return e.name; }"), "EvalError");
  // Frames never reach the bridge.
  check(
    "frames have no bridge",
    await first.runAsync(
      `const done = arguments[0];
       const f = document.createElement('iframe');
       f.srcdoc = '<p>x</p>';
       f.onload = () => done([typeof f.contentWindow.webkit, typeof f.contentWindow.__QUELLORN__]);
       document.body.appendChild(f);`,
    ),
    ["undefined", "undefined"],
  );
  check("main world has no message handler", await first.run("return typeof window.webkit"), "undefined");

  if (standIn) {
    check("ping answers", await first.invoke("ping"), { ok: true, v: "pong" });
    check("echo keeps arguments", await first.invoke("echo", { a: [1, 2.5, "x"], b: { c: null } }), {
      ok: true,
      v: { a: [1, 2.5, "x"], b: { c: null } },
    });
    check("failure object", await first.invoke("fail_object"), { ok: false, e: { kind: "db", message: "broken" } });
    check("dropped call rejects", await first.invoke("drop"), { ok: false, e: "the command ended without an answer" });
    check(
      "raw bytes",
      await first.runAsync(
        `const done = arguments[0];
         window.__QUELLORN__.invoke('bytes_length', new Uint8Array([0, 1, 2, 255, 254]).subarray(1)).then(done, (e) => done('rejected ' + e));`,
      ),
      4,
    );
    // Events from another thread reach exactly the listeners of that name.
    const names = ["memory.subprocess.failed", "deep-link://new-url", "pty:data:0d9f", "fs:change"];
    const got = await first.runAsync(
      `const [names, done] = arguments;
       const q = window.__QUELLORN__;
       const seen = [];
       const stops = [];
       for (const n of names) stops.push(await q.listen(n, (e) => seen.push([e.event, typeof e.id, e.payload])));
       for (const n of names) await q.invoke('emit_later', { event: n, payload: { name: n, n: 1 } });
       await new Promise((r) => setTimeout(r, 500));
       for (const s of stops) await s();
       await q.invoke('emit_later', { event: 'fs:change', payload: 'after unlisten' });
       await new Promise((r) => setTimeout(r, 300));
       done(seen);`,
      [names],
    );
    const startLinks = programArgs.filter((a) => a.startsWith("quellorn://"));
    const expected = [];
    // Links of this start were sent before the page listened: they come first, once.
    if (startLinks.length > 0) expected.push(["deep-link://new-url", "number", startLinks]);
    for (const n of names) expected.push([n, "number", { n: 1, name: n }]);
    const order = canonical;
    check("events reach their listeners", got.map(order).sort(), expected.map(order).sort());
    check(
      "window event target",
      await first.runAsync(
        `const done = arguments[0];
         const q = window.__QUELLORN__;
         const seen = [];
         const stop = await q.listen('focus-test', (e) => seen.push(e.payload), { target: { kind: 'Window', label: 'main' } });
         await q.invoke('plugin:event|emit_to', { target: { kind: 'Window', label: 'main' }, event: 'focus-test', payload: 1 });
         await q.invoke('plugin:event|emit_to', { target: { kind: 'Window', label: 'other' }, event: 'focus-test', payload: 2 });
         await q.invoke('plugin:event|emit', { event: 'focus-test', payload: 3 });
         await new Promise((r) => setTimeout(r, 300));
         await stop();
         done(seen);`,
      ),
      [1, 3],
    );
    check("deep-link get_current", await first.invoke("plugin:deep-link|get_current"), {
      ok: true,
      v: startLinks.length > 0 ? startLinks : null,
    });
  }

  // A web address set by script is refused and the page stays.
  await first.run("location.href = 'https://example.com/'; return 1;");
  await new Promise((r) => setTimeout(r, 500));
  check("navigation refused", await first.run("return location.href"), "quellorn-app://localhost/index.html");

  await first.run("localStorage.setItem('quellorn.smoke', 'kept-' + 42); return 1;");
  const shot = await http("GET", `/session/${first.session}/screenshot`);
  writeFileSync(join(out, "host-smoke.png"), Buffer.from(shot, "base64"));
  console.log(`INFO screenshot ${join(out, "host-smoke.png")}`);
} finally {
  await first.end();
}

// A second run of the program finds the first run's local storage.
await new Promise((r) => setTimeout(r, 1000));
const second = await startSession();
try {
  check("local storage survives a restart", await second.run("return localStorage.getItem('quellorn.smoke')"), "kept-42");
} finally {
  await second.end();
}

console.log(failures === 0 ? "host-smoke: all checks passed" : `host-smoke: ${failures} check(s) failed`);
process.exit(failures === 0 ? 0 : 1);
