// Throughput of a terminal pane in the real program: a command prints 100 MB into the
// first pane of a hive; the time runs from typing the command until its end marker is in
// the terminal's buffer (all output delivered, written and parsed). Beside it, the floor:
// the same amount written straight into a bare xterm.js terminal in the same web view,
// made by the pane's own factory (its options, add-ons and renderer), fitted over the
// pane to its rows and columns and drawn as it parses, but bound to no session, with the
// text already in the page. It is fed the fastest way found to hand xterm.js this text:
// pieces of 256 KiB, the next one queued as soon as there is room. Pieces of 16 KiB (what
// one delivery of the program's output holds) parsed a third slower, the emulator
// stopping for a frame every 12 ms; pieces of 1 MiB were no faster and drew half the
// frames. Both print the frames the page drew per second while they ran.
// The machine's load moves both rates, and whichever of the two runs second in a round
// tends to come out slower, so they alternate over an even number of rounds (bare first
// in odd rounds, the pane first in even ones), each round's ratio is taken from its own
// pair, and the figure is the geometric mean of the rounds' ratios, in which that order
// cancels out.
//
// Run (a build with the page, against the service stand-in on its port):
//   cd tests/e2e && QUELLORN_SERVICE_URL=http://127.0.0.1:<port> QUELLORN_BIN=<build>/bin/quellorn \
//     xvfb-run -a -s "-screen 0 1920x1080x24" node bench/terminal-throughput.mjs [megabytes] [rounds, even]
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { makeHome, startApp } from '../lib/app.js';
import { startSecretService } from '../lib/secrets.js';
import { signIn, startServiceWithAccount } from '../lib/signed-in.js';

const MEGABYTES = Number(process.argv[2] ?? 100);
const ROUNDS = 2 * Math.max(1, Math.round(Number(process.argv[3] ?? 4) / 2));
const TOTAL = MEGABYTES * 1_000_000;
const LINE = 'The quick brown fox jumps over the lazy dog 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ';
const HIVE = 'bench-hive';
const EMAIL = 'bench@example.com';
const SETTLE_MS = 200;
const BARE_PIECE = 262_144;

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

  const rate = (bytes, ms) => bytes / (ms / 1000);
  const mb = (r) => `${(r / 1e6).toFixed(1)} MB/s`;
  const fps = (frames, ms) => `${((frames * 1000) / ms).toFixed(0)} frames/s`;

  // The marker is computed by the shell, so the echoed command line never matches it. It
  // follows a pause of SETTLE_MS, subtracted again, so that it never meets a full emulator
  // and is dropped by the pane's flow control.
  const measurePane = async (round) => {
    const before = await browser.execute((id) => window.__quellornTerminals.counters(id), pane.ptyId);
    const command = `yes '${LINE}' | head -c ${TOTAL}; echo; sleep ${SETTLE_MS / 1000}; echo BENCH-END-${round}-$((6*7))\r`;
    await browser.execute(
      (id, text, marker) => {
        const state = { started: performance.now(), ended: null, frames: 0 };
        window.__bench = state;
        const frame = () => {
          if (state.ended !== null) return;
          state.frames++;
          requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
        const timer = setInterval(() => {
          if (new RegExp(`^${marker}$`, 'm').test(window.__quellornTerminals.text(id, 4) ?? '')) {
            state.ended = performance.now();
            clearInterval(timer);
          }
        }, 20);
        void window.__QUELLORN__.invoke('pty_write', { id, data: Array.from(new TextEncoder().encode(text)) });
      },
      pane.ptyId,
      command,
      `BENCH-END-${round}-42`,
    );
    await browser.waitUntil(async () => {
      if (process.env.BENCH_TRACE) console.log(await browser.execute((id) => [window.__quellornTerminals.counters(id), window.__quellornTerminals.text(id, 3)], pane.ptyId));
      return browser.execute(() => window.__bench.ended !== null);
    }, {
      timeout: 600_000,
      interval: 500,
      timeoutMsg: 'the end marker never reached the terminal (dropped by flow control?)',
    });
    const { elapsed, frames } = await browser.execute(() => ({ elapsed: window.__bench.ended - window.__bench.started, frames: window.__bench.frames }));
    const ms = elapsed - SETTLE_MS;
    const after = await browser.execute((id) => window.__quellornTerminals.counters(id), pane.ptyId);
    const written = after.totalWritten - before.totalWritten;
    const dropped = after.totalDropped - before.totalDropped;
    console.log(
      `  pane (program, pty, events, emulator): ${(ms / 1000).toFixed(2)} s, ${mb(rate(TOTAL, ms))}, ${fps(frames, elapsed)}; ` +
        `characters written to the emulator: ${written}, dropped by flow control: ${dropped} (${((100 * dropped) / (written + dropped)).toFixed(1)} %)`,
    );
    return ms;
  };
  const measureBare = async () => {
    await browser.execute(
      (line, total, piece, like) => {
        window.__bare = null;
        void window.__quellornTerminals
          .writeBare(line, total, piece, like)
          .then((r) => (window.__bare = r), (e) => (window.__bare = { failed: String(e) }));
      },
      `${LINE}\r\n`,
      TOTAL,
      BARE_PIECE,
      pane.ptyId,
    );
    await browser.waitUntil(() => browser.execute(() => window.__bare !== null), { timeout: 600_000, interval: 200 });
    const bare = await browser.execute(() => window.__bare);
    if (bare.failed) throw new Error(bare.failed);
    if (bare.cols !== pane.cols || bare.rows !== pane.rows) throw new Error(`the bare terminal is ${bare.cols}x${bare.rows}, the pane ${pane.cols}x${pane.rows}`);
    // What follows the last line break: the start of a line.
    const rest = TOTAL % (LINE.length + 2);
    const tail = LINE.slice(0, Math.min(rest, LINE.length));
    const shown = bare.lastLines.replace(/\n/g, '');
    if (!shown.endsWith(tail) && !tail.endsWith(shown)) throw new Error(`the bare terminal ends with ${JSON.stringify(bare.lastLines)}`);
    console.log(
      `  bare xterm.js in the same web view (${bare.cols}x${bare.rows}, ${BARE_PIECE / 1024} KiB pieces): ` +
        `${(bare.ms / 1000).toFixed(2)} s, ${mb(rate(TOTAL, bare.ms))}, ${bare.framesPerSecond.toFixed(0)} frames/s`,
    );
    return bare.ms;
  };

  console.log(`output: ${MEGABYTES} MB (${TOTAL} bytes) of ${LINE.length + 1}-byte lines, ${ROUNDS} rounds`);
  const ratios = [];
  for (let round = 1; round <= ROUNDS; round++) {
    console.log(`round ${round}:`);
    let paneMs;
    let bareMs;
    if (round % 2 === 1) {
      bareMs = await measureBare();
      paneMs = await measurePane(round);
    } else {
      paneMs = await measurePane(round);
      bareMs = await measureBare();
    }
    ratios.push(rate(TOTAL, paneMs) / rate(TOTAL, bareMs));
    console.log(`  ratio pane / bare: ${ratios.at(-1).toFixed(3)}`);
  }
  const mean = Math.exp(ratios.reduce((sum, r) => sum + Math.log(r), 0) / ratios.length);
  console.log(`ratio pane / bare (geometric mean of ${ROUNDS} rounds): ${mean.toFixed(3)} (each: ${ratios.map((r) => r.toFixed(3)).join(', ')})`);
} finally {
  await app?.close().catch((e) => console.error(e));
  await secrets.stop();
  await service.close();
}
