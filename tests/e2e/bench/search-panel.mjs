// The search panel receiving 100,000 hits in the real program: a hive of 1,000 files of
// 100 matching lines each; the query is typed into the panel and the page's frames are
// timed until the panel shows the last hit's count, beside as many frames of the idle
// page. The same search is also run from the page through the bridge alone (hits taken
// and dropped), so both sides pay the same road through the web view, and its frames are
// timed too: the floor of what the web view's drawing costs while the hits arrive.
// The frames over 50 ms are listed with when they came and the count shown then.
// It starts the service stand-in on the port the page was built against (47810 for a
// build by scripts/test.sh; QUELLORN_SERVICE_URL names another).
// Usage: cd tests/e2e && QUELLORN_BIN=../../build/bin/quellorn xvfb-run -a -s "-screen 0 1920x1080x24" node bench/search-panel.mjs
import { mkdirSync, realpathSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startSignedInApp } from '../lib/signed-in.js';
import { must, openHiveTab, runFromPalette } from '../lib/page.js';

const FILES = 1000;
const LINES = 100;
const HIVE = 'bench-search';

const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];
const fmt = (ms) => `${ms.toFixed(1)} ms`;

function makeTree(home) {
  const root = path.join(home.root, 'projects', 'hits');
  for (let f = 0; f < FILES; f++) {
    const dir = path.join(root, `pkg${f % 20}`);
    mkdirSync(dir, { recursive: true });
    writeFileSync(path.join(dir, `file${f}.ts`), Array.from({ length: LINES }, (_, i) => `const needle${i} = compute(${f}, ${i}); // needle`).join('\n') + '\n');
  }
  return realpathSync(root);
}

const LONG_FRAME_MS = 50;

// Starts recording frame gaps in the page until the text of `selector` starts with
// `expected` (or `limitMs` passes); the record lands in window.__frames, with each long
// frame's end (from the start) and the text of `selector` after it.
function startFrames(browser, selector, expected, limitMs) {
  return browser.execute(
    (sel, exp, limit, longMs) => {
      const gaps = [];
      const long = [];
      // The frame that first showed a hit's count, and the two after it, when the list
      // mounts its first rows.
      const firstRows = [];
      let last = performance.now();
      const start = last;
      window.__frames = null;
      const tick = (now) => {
        const text = document.querySelector(sel)?.textContent ?? '';
        gaps.push(now - last);
        if (now - last > longMs) long.push({ ms: now - last, at: now - start, text });
        if (firstRows.length > 0 ? firstRows.length < 3 : /^[1-9]/.test(text)) firstRows.push(now - last);
        last = now;
        if ((exp !== null && text.startsWith(exp)) || now - start > limit) window.__frames = { gaps, long, firstRows, total: now - start, text };
        else requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    },
    selector,
    expected,
    limitMs,
    LONG_FRAME_MS,
  );
}

const frameLine = (gaps) =>
  `${gaps.length}, median ${fmt(quantile(gaps, 0.5))}, p99 ${fmt(quantile(gaps, 0.99))}, max ${fmt(Math.max(...gaps))}`;
const longLine = (long) =>
  long.length === 0 ? 'none' : long.map((f) => `${fmt(f.ms)} ending at ${fmt(f.at)}${f.text ? ` ("${f.text}")` : ''}`).join('; ');

async function framesRecorded(browser, limitMs) {
  await browser.waitUntil(() => browser.execute(() => window.__frames !== null), { timeout: limitMs + 10000, interval: 250 });
  return browser.execute(() => window.__frames);
}

const { app, close } = await startSignedInApp('bench-search@example.com', 'Bench');
try {
  const { browser } = app;
  await browser.setTimeout({ script: 600000 });
  const root = makeTree(app.home);
  await must(app, 'hive_create', { input: { id: HIVE, name: 'Hits', path: root, color: 'jade' } });
  await browser.refresh();
  await browser.$('header.titlebar').waitForDisplayed({ timeout: 30000 });
  await openHiveTab(browser, HIVE);
  await runFromPalette(browser, 'find in hive', 'search.find');
  const panel = `[data-dockview-host][data-hive-id="${HIVE}"] .search-panel`;
  await browser.$(`${panel} input[aria-label="Search"]`).waitForDisplayed({ timeout: 20000 });
  // The page saves a hive's layout half a second after a pane opens, which redraws the
  // title and status bars: not part of either search.
  await browser.pause(1000);

  // The same search from the page, without the panel: hits taken and dropped.
  const bare = await browser.executeAsync((rootPath, longMs, done) => {
    const id = `bench-${Date.now()}`;
    const bridge = window.__QUELLORN__;
    const start = performance.now();
    let hits = 0;
    let offs = [];
    let finished = false;
    const gaps = [];
    const long = [];
    let last = start;
    const tick = (now) => {
      gaps.push(now - last);
      if (now - last > longMs) long.push({ ms: now - last, at: now - start, text: `${hits} hits taken` });
      last = now;
      if (!finished) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    Promise.all([
      bridge.listen(`rg:hit:${id}`, () => { hits += 1; }),
      bridge.listen(`rg:done:${id}`, () => {
        const ms = performance.now() - start;
        finished = true;
        Promise.all(offs.map((off) => off())).then(() => done({ ms, hits, gaps, long }));
      }),
    ]).then((o) => {
      offs = o;
      return bridge.invoke('rg_search', { opts: { searchId: id, pattern: 'needle', root: rootPath, caseInsensitive: true } });
    });
  }, root, LONG_FRAME_MS);

  await startFrames(browser, '#never', null, 2000);
  const idle = await framesRecorded(browser, 2000);
  const input = browser.$(`${panel} input[aria-label="Search"]`);
  await startFrames(browser, `${panel} [aria-live="polite"]`, '100000 results in', 300000);
  await input.setValue('needle');  // the search starts 250 ms after the last key
  const panelRun = await framesRecorded(browser, 300000);

  console.log(`hits: ${bare.hits} (page alone), panel shows "${panelRun.text}"`);
  console.log(`search to its done event from the page alone: ${fmt(bare.ms)}`);
  console.log(`panel, typing to the last count shown:       ${fmt(panelRun.total)} (${(panelRun.total / bare.ms).toFixed(2)}x)`);
  console.log(`panel frames while hits arrive:   ${frameLine(panelRun.gaps)} (goal: every frame under ${LONG_FRAME_MS} ms)`);
  console.log(`  over ${LONG_FRAME_MS} ms: ${longLine(panelRun.long)}`);
  console.log(`  the first rows' frame and the two after it: ${panelRun.firstRows.map(fmt).join(', ')}`);
  console.log(`page-alone frames, same search:   ${frameLine(bare.gaps)}`);
  console.log(`  over ${LONG_FRAME_MS} ms: ${longLine(bare.long)}`);
  console.log(`idle page frames:                 ${frameLine(idle.gaps)}`);
} finally {
  await close();
}
