// Throughput of a terminal pane in the real program: a command prints 100 MB into the
// first pane of a hive; the time runs from typing the command until its end marker is in
// the terminal's buffer (all output delivered, written and parsed). The same amount is
// then written straight into a bare xterm.js terminal in the same web view, made like a
// pane's but bound to no session, and the two rates are compared.
//
// Run (a build with the page, against the service stand-in on its port):
//   cd tests/e2e && QUELLORN_SERVICE_URL=http://127.0.0.1:<port> QUELLORN_BIN=<build>/bin/quellorn \
//     xvfb-run -a -s "-screen 0 1920x1080x24" node bench/terminal-throughput.mjs [megabytes]
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { makeHome, startApp } from '../lib/app.js';
import { startSecretService } from '../lib/secrets.js';
import { signIn, startServiceWithAccount } from '../lib/signed-in.js';

const MEGABYTES = Number(process.argv[2] ?? 100);
const TOTAL = MEGABYTES * 1_000_000;
const LINE = 'The quick brown fox jumps over the lazy dog 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ';
const HIVE = 'bench-hive';
const EMAIL = 'bench@example.com';
const SETTLE_MS = 200;

const service = await startServiceWithAccount(EMAIL, 'Bench');
const home = makeHome();
const secrets = await startSecretService(home);
let app;
try {
  const folder = path.join(home.root, 'projects', 'bench');
  mkdirSync(folder, { recursive: true });
  app = await startApp({ home, secretService: secrets });
  const { browser } = app;
  const made = await app.invoke('hive_create', { input: { id: HIVE, name: 'Bench', path: folder, color: 'jade' } });
  if (!made.ok) throw new Error(JSON.stringify(made));
  await signIn(browser, EMAIL);
  await browser.$(`.hive-tab[data-hive-id="${HIVE}"]`).click();
  await browser.waitUntil(
    () => browser.execute((id) => window.__quellornTerminals.list().filter((t) => t.hiveId === id).length === 4, HIVE),
    { timeout: 20000, timeoutMsg: 'the hive never showed its terminals' },
  );
  const pane = await browser.execute(
    (id) => window.__quellornTerminals.list().find((t) => t.hiveId === id && t.paneIndex === 0),
    HIVE,
  );
  await browser.waitUntil(async () => /[$#] ?$/m.test(await browser.execute((id) => window.__quellornTerminals.text(id), pane.ptyId)), {
    timeout: 15000,
    timeoutMsg: 'no prompt',
  });

  // The marker is computed by the shell, so the echoed command line never matches it. It
  // follows a pause of SETTLE_MS, subtracted again, so that it never meets a full emulator
  // and is dropped by the pane's flow control.
  const command = `yes '${LINE}' | head -c ${TOTAL}; echo; sleep ${SETTLE_MS / 1000}; echo BENCH-END-$((6*7))\r`;
  await browser.execute(
    (id, text) => {
      const state = { started: performance.now(), ended: null };
      window.__bench = state;
      const timer = setInterval(() => {
        if (/^BENCH-END-42$/m.test(window.__quellornTerminals.text(id, 4) ?? '')) {
          state.ended = performance.now();
          clearInterval(timer);
        }
      }, 20);
      void window.__QUELLORN__.invoke('pty_write', { id, data: Array.from(new TextEncoder().encode(text)) });
    },
    pane.ptyId,
    command,
  );
  await browser.waitUntil(async () => {
    if (process.env.BENCH_TRACE) console.log(await browser.execute((id) => [window.__quellornTerminals.counters(id), window.__quellornTerminals.text(id, 3)], pane.ptyId));
    return browser.execute(() => window.__bench.ended !== null);
  }, {
    timeout: 600_000,
    interval: 500,
    timeoutMsg: 'the end marker never reached the terminal (dropped by flow control?)',
  });
  const real = (await browser.execute(() => window.__bench.ended - window.__bench.started)) - SETTLE_MS;
  const counters = await browser.execute((id) => window.__quellornTerminals.counters(id), pane.ptyId);
  console.log(`pane done in ${(real / 1000).toFixed(2)} s; measuring the bare terminal…`);

  await browser.execute(
    (line, total) => {
      window.__bare = null;
      void window.__quellornTerminals
        .writeBare(`${line}\r\n`, total, 16_384, '[data-terminal-host]')
        .then((r) => (window.__bare = r), (e) => (window.__bare = { failed: String(e) }));
    },
    LINE,
    TOTAL,
  );
  await browser.waitUntil(() => browser.execute(() => window.__bare !== null), { timeout: 600_000, interval: 500 });
  const bare = await browser.execute(() => window.__bare);
  if (bare.failed) throw new Error(bare.failed);

  const rate = (bytes, ms) => bytes / (ms / 1000);
  const mb = (r) => `${(r / 1e6).toFixed(1)} MB/s`;
  const realRate = rate(TOTAL, real);
  const bareRate = rate(TOTAL, bare.ms);
  console.log(`output: ${MEGABYTES} MB (${TOTAL} bytes) of ${LINE.length + 1}-byte lines`);
  console.log(`pane (program, pty, events, emulator): ${(real / 1000).toFixed(2)} s, ${mb(realRate)}`);
  console.log(
    `  characters written to the emulator: ${counters.totalWritten}, dropped by flow control: ${counters.totalDropped}` +
      ` (${((100 * counters.totalDropped) / (counters.totalWritten + counters.totalDropped)).toFixed(1)} %)`,
  );
  console.log(`bare xterm.js in the same web view: ${(bare.ms / 1000).toFixed(2)} s, ${mb(bareRate)}`);
  console.log(`ratio pane / bare: ${(realRate / bareRate).toFixed(3)}`);
} finally {
  await app?.close().catch((e) => console.error(e));
  await secrets.stop();
  await service.close();
}
