// WebDriver checks of the webview host, with plain HTTP calls to WebKitWebDriver.
//   node drive.mjs <driver url> <program> [program arguments...]
// The program is expected to answer the stand-in commands of quellorn-host-smoke
// when SMOKE_STANDIN=1 (the default); with SMOKE_STANDIN=0 only checks that the
// real program answers too are run.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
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

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const xdotool = (...args) => execFileSync("xdotool", args.map(String), { encoding: "utf8" }).trim();

// The program's top-level window: the largest visible one named "Quellorn".
function windowId() {
  const ids = xdotool("search", "--onlyvisible", "--name", "^Quellorn$").split("\n").filter(Boolean);
  let best = null;
  for (const id of ids) {
    const geometry = xdotool("getwindowgeometry", id);
    const [w, h] = geometry.match(/Geometry: (\d+)x(\d+)/).slice(1).map(Number);
    if (!best || w * h > best.area) best = { id, area: w * h };
  }
  return best.id;
}

// Window operations need a window manager: run with SMOKE_WM=openbox (or another).
async function windowChecks(s) {
  const win = { label: "main" };
  const value = async (name, args = win) => (await s.invoke(name, args)).v;
  // Waits until `probe` answers `expected`; the window manager acts asynchronously.
  const settle = async (probe, expected) => {
    let got;
    for (let i = 0; i < 50; i++) {
      got = await probe();
      if (canonical(got) === canonical(expected)) return got;
      await sleep(100);
    }
    return got;
  };
  await s.runAsync(
    `const done = arguments[0];
     window.__windowEvents = [];
     const q = window.__QUELLORN__;
     const target = { target: { kind: 'Window', label: 'main' } };
     for (const n of ['window://resized', 'window://focused', 'window://blurred'])
       await q.listen(n, (e) => window.__windowEvents.push([e.event, e.payload]), target);
     done(1);`,
  );
  check("focused at start", await settle(() => value("plugin:window|is_focused"), true), true);

  await s.invoke("plugin:window|toggle_maximize", win);
  check("toggle_maximize maximises", await settle(() => value("plugin:window|is_maximized"), true), true);
  check("maximised fills the screen", await settle(() => value("plugin:window|inner_size"), { width: 1920, height: 1080 }), {
    width: 1920,
    height: 1080,
  });
  await s.invoke("plugin:window|toggle_maximize", win);
  check("toggle_maximize restores", await settle(() => value("plugin:window|is_maximized"), false), false);
  check("restored size", await settle(() => value("plugin:window|inner_size"), { width: 1440, height: 900 }), {
    width: 1440,
    height: 900,
  });
  const events = await s.run("return window.__windowEvents");
  checkThat(
    "resized events with null payload",
    events.filter(([n, p]) => n === "window://resized" && p === null).length >= 2,
    events,
  );

  await s.invoke("plugin:window|set_fullscreen", { label: "main", value: true });
  check("set_fullscreen on", await settle(() => value("plugin:window|is_fullscreen"), true), true);
  await s.invoke("plugin:window|set_fullscreen", { label: "main", value: false });
  check("set_fullscreen off", await settle(() => value("plugin:window|is_fullscreen"), false), false);
  check("set_fullscreen needs a value", await s.invoke("plugin:window|set_fullscreen", win), {
    ok: false,
    e: "invalid args `value` for command `set_fullscreen`: command set_fullscreen missing required key value",
  });
  check("another window label", await s.invoke("plugin:window|minimize", { label: "other" }), {
    ok: false,
    e: "window not found",
  });

  await s.invoke("plugin:window|minimize", win);
  check("minimize", await settle(() => value("plugin:window|is_minimized"), true), true);
  await s.invoke("present_later");
  check("present_main_window from another thread", await settle(() => value("plugin:window|is_minimized"), false), false);
  check("focused after present", await settle(() => value("plugin:window|is_focused"), true), true);
  const focusEvents = (await s.run("return window.__windowEvents")).filter(([n]) => n !== "window://resized");
  checkThat(
    "blurred and focused events",
    focusEvents.some(([n, p]) => n === "window://blurred" && p === false) &&
      focusEvents.some(([n, p]) => n === "window://focused" && p === true),
    focusEvents,
  );

  // Dragging: the page asks for start_dragging on a press; the window follows the pointer.
  await s.run(
    `document.addEventListener('mousedown', () => window.__QUELLORN__.invoke('plugin:window|start_dragging', { label: 'main' }));
     return 1;`,
  );
  const before = await value("plugin:window|outer_position");
  const id = windowId();
  xdotool("mousemove", before.x + 700, before.y + 300);
  xdotool("mousedown", "1");
  await sleep(300);
  for (let i = 1; i <= 10; i++) {
    xdotool("mousemove", before.x + 700 + i * 10, before.y + 300 + i * 5);
    await sleep(30);
  }
  xdotool("mouseup", "1");
  const after = await settle(() => value("plugin:window|outer_position"), { x: before.x + 100, y: before.y + 50 });
  check("start_dragging moves the window", after, { x: before.x + 100, y: before.y + 50 });

  // The web view's own zoom keys stay off: the page keeps its size.
  const widthBefore = await s.run(
    "window.__keys = []; document.addEventListener('keydown', (e) => window.__keys.push((e.ctrlKey ? 'ctrl+' : '') + e.key)); return window.innerWidth;",
  );
  xdotool("mousemove", after.x + 700, after.y + 300);
  xdotool("key", "--clearmodifiers", "ctrl+plus");
  xdotool("key", "--clearmodifiers", "ctrl+equal");
  xdotool("keydown", "ctrl");
  xdotool("click", "4");
  xdotool("keyup", "ctrl");
  await sleep(500);
  check("no zoom keys", await s.run("return window.innerWidth"), widthBefore);
  checkThat("the page saw the keys", (await s.run("return window.__keys")).includes("ctrl+="), await s.run("return window.__keys"));

  // confirm() is WebKit's own blocking prompt; under WebDriver the session answers it.
  await s.run("setTimeout(() => { window.__answer = confirm('Discard this hunk?'); }, 0); return 1;");
  await sleep(300);
  check("confirm shows its text", await http("GET", `/session/${s.session}/alert/text`), "Discard this hunk?");
  await http("POST", `/session/${s.session}/alert/accept`, {});
  check("confirm returns the answer", await s.run("return window.__answer"), true);

  // The folder picker answers null when the user cancels.
  const picking = s.invoke("plugin:dialog|open", { options: { directory: true, multiple: false } });
  await sleep(1500);
  xdotool("key", "Escape");
  check("folder picker cancelled", await picking, { ok: true, v: null });
  const folder = `${process.env.HOME}/picked folder`;
  execFileSync("mkdir", ["-p", folder]);
  const choosing = s.invoke("plugin:dialog|open", { options: { directory: true, multiple: false } });
  await sleep(1500);
  xdotool("key", "ctrl+l");
  xdotool("type", "--delay", "20", folder);
  await sleep(300);
  xdotool("key", "Return");
  check("folder picker answers the folder", await choosing, { ok: true, v: folder });

  // The minimum size holds whatever the window manager is asked for.
  xdotool("windowsize", id, 900, 500);
  const small = await settle(() => value("plugin:window|inner_size"), { width: 1280, height: 800 });
  check("minimum size", small, { width: 1280, height: 800 });
  xdotool("windowsize", id, 1500, 950);
  await settle(() => value("plugin:window|inner_size"), { width: 1500, height: 950 });
  const moved = await value("plugin:window|outer_position");
  return { size: await value("plugin:window|inner_size"), position: moved };
}

let savedWindow = null;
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

  if (process.env.SMOKE_WM) savedWindow = await windowChecks(first);

  // Clicked web links open in the desktop's browser; the page stays.
  await first.run(
    `for (const [id, target] of [['smoke-link', ''], ['smoke-link-blank', '_blank']]) {
       const a = document.createElement('a');
       a.id = id; a.href = 'https://example.com/' + id; a.textContent = id; a.target = target;
       a.style = 'position:fixed;top:' + (id === 'smoke-link' ? 200 : 260) + 'px;left:200px;z-index:99999;font-size:30px;background:#fff';
       document.body.appendChild(a);
     }
     return 1;`,
  );
  for (const id of ["smoke-link", "smoke-link-blank"]) {
    const element = await http("POST", `/session/${first.session}/element`, { using: "css selector", value: `#${id}` });
    await http("POST", `/session/${first.session}/element/${Object.values(element)[0]}/click`, {});
  }
  const opened = `${process.env.HOME}/opened.txt`;
  for (let i = 0; i < 50 && !(existsSync(opened) && readFileSync(opened, "utf8").split("\n").length > 2); i++) await sleep(100);
  check(
    "clicked web links go to the browser",
    existsSync(opened) ? readFileSync(opened, "utf8").trim().split("\n").sort() : [],
    ["https://example.com/smoke-link", "https://example.com/smoke-link-blank"],
  );
  check("the page stays after a link click", await first.run("return location.href"), "quellorn-app://localhost/index.html");

  // A web address set by script is refused and the page stays.
  await first.run("location.href = 'https://example.com/'; return 1;");
  await new Promise((r) => setTimeout(r, 500));
  check("navigation refused", await first.run("return location.href"), "quellorn-app://localhost/index.html");
  check(
    "a script's navigation opens nothing",
    readFileSync(`${process.env.HOME}/opened.txt`, "utf8").trim().split("\n").length,
    2,
  );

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
  if (savedWindow) {
    check("window size restored", (await second.invoke("plugin:window|inner_size", { label: "main" })).v, savedWindow.size);
    check("window position restored", (await second.invoke("plugin:window|outer_position", { label: "main" })).v, savedWindow.position);
  }
} finally {
  await second.end();
}

console.log(failures === 0 ? "host-smoke: all checks passed" : `host-smoke: ${failures} check(s) failed`);
process.exit(failures === 0 ? 0 : 1);
