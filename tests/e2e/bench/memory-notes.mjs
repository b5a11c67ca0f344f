// The memory screens in the real program with the program's own memory server:
//  - the graph of 500 linked notes, from the click on "Graph" until its layout has settled,
//    against the requests its build makes (the list and the 500 reads, 32 at a time)
//    timed alone from the page;
//  - frame times while a node of that graph is dragged, beside as many frames of the idle page;
//  - frame times while the memory list holding 10,000 notes (50 tags of 200, merged) is
//    scrolled, one screen per frame, beside the idle page (the goal: under 50 ms a frame) and
//    beside the same cards copied into a plain static list scrolled alike (what drawing a new
//    screen of them costs this web view without any of the page's code).
// It starts the service stand-in on the port the page was built against (47810 for a
// build by scripts/test.sh; QUELLORN_SERVICE_URL names another).
// Usage: cd tests/e2e && QUELLORN_BIN=../../build/bin/quellorn xvfb-run -a -s "-screen 0 1920x1080x24" node bench/memory-notes.mjs
import { mkdirSync, realpathSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startSignedInApp } from '../lib/signed-in.js';
import { must, openHiveTab, runFromPalette } from '../lib/page.js';

const GRAPH_NOTES = 500;
const LIST_NOTES = 10000;
const LIST_TAGS = 50;
const RUNS = 3;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];
const fmt = (ms) => `${ms.toFixed(1)} ms`;

function writeNotes(home, name, count, note) {
  const root = path.join(home.root, 'projects', name);
  const folder = path.join(root, '.quellorn', 'memories');
  mkdirSync(folder, { recursive: true });
  for (let i = 0; i < count; i++) writeFileSync(path.join(folder, `note-${i}.md`), note(i));
  return realpathSync(root);
}

// Frame intervals in the page while `during` runs (or for `frames` frames when idle).
const FRAME_PROBE = `
  window.__frames = [];
  window.__framesOn = true;
  let last = performance.now();
  const tick = (t) => { window.__frames.push(t - last); last = t; if (window.__framesOn) requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
`;
const startFrames = (browser) => browser.execute(FRAME_PROBE);
const stopFrames = (browser) => browser.execute(() => { window.__framesOn = false; return window.__frames.slice(1); });
const idleFrames = async (browser, count) => {
  await startFrames(browser);
  await browser.waitUntil(() => browser.execute((n) => window.__frames.length > n, count), { timeout: 60000 });
  return stopFrames(browser);
};
const frameLine = (label, frames, idle) =>
  `${label}: median ${fmt(median(frames))}, p95 ${fmt(quantile(frames, 0.95))}, worst ${fmt(Math.max(...frames))} over ${frames.length} frames; ` +
  `idle page median ${fmt(median(idle))}; ratio ${(median(frames) / median(idle)).toFixed(2)}`;

// Scrolls `selector`'s box by one screen per frame (at most 300 frames, or to its end) and
// answers the frame times. It runs in the page on its own: a slow page would outlast one
// WebDriver call.
async function scrollScreens(browser, selector) {
  await browser.execute((sel) => {
    const scroller = document.querySelector(sel);
    const run = { frames: [], done: false };
    window.__scrollRun = run;
    let last = performance.now();
    const step = () => {
      const now = performance.now();
      run.frames.push(now - last);
      last = now;
      if (run.frames.length >= 300 || scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight) {
        run.done = true;
        return;
      }
      scroller.scrollTop += scroller.clientHeight;
      requestAnimationFrame(step);
    };
    scroller.scrollTop += scroller.clientHeight;
    last = performance.now();
    requestAnimationFrame(step);
  }, selector);
  await browser.waitUntil(() => browser.execute(() => window.__scrollRun.done), { timeout: 600000, interval: 1000, timeoutMsg: 'the scroll never ended' });
  return browser.execute(() => window.__scrollRun.frames);
}

const { app, close } = await startSignedInApp('bench-memory@example.com', 'Bench');
try {
  const { browser } = app;
  await browser.setTimeout({ script: 300000 });
  const graphRoot = writeNotes(app.home, 'graph', GRAPH_NOTES, (i) =>
    `---\ntype: project\ndescription: note ${i}\n---\nSee [[note-${(i + 1) % GRAPH_NOTES}]] and [[note-${(i * 7) % GRAPH_NOTES}]]. #t${i % 20}\n`);
  const listRoot = writeNotes(app.home, 'list', LIST_NOTES, (i) => `---\ntype: reference\ndescription: entry ${i}\n---\nEntry ${i}. #t${i % LIST_TAGS}\n`);
  await must(app, 'hive_create', { input: { id: 'bench-graph', name: 'Graph', path: graphRoot, color: 'jade' } });
  await must(app, 'hive_create', { input: { id: 'bench-list', name: 'List', path: listRoot, color: 'sky' } });
  await browser.refresh();
  await browser.$('header.titlebar').waitForDisplayed({ timeout: 30000 });

  // ---- The graph of 500 notes ----
  await openHiveTab(browser, 'bench-graph');
  await runFromPalette(browser, 'open memory pane', 'panes.memory.open');
  const grid = (id, sel) => `[data-dockview-host][data-hive-id="${id}"] ${sel}`;
  await browser.waitUntil(
    () => browser.execute((s, n) => document.querySelector(s)?.textContent.includes(`${n} memories`) ?? false, grid('bench-graph', '[role="toolbar"]'), GRAPH_NOTES),
    { timeout: 120000, timeoutMsg: 'the memory list never held the notes' },
  );
  const bare = await browser.execute(async (root, runs, count) => {
    const call = (tool, input) => window.__QUELLORN__.invoke('memory_mcp_call', { hiveRoot: root, tool, input });
    const times = [];
    for (let r = 0; r < runs; r++) {
      const t0 = performance.now();
      const listed = JSON.parse((await call('list_memories', { limit: count })).data.content[0].text);
      const ids = listed.items.map((m) => m.id);
      for (let i = 0; i < ids.length; i += 32) await Promise.all(ids.slice(i, i + 32).map((id) => call('read_memory', { name_or_id: id })));
      times.push(performance.now() - t0);
    }
    return times;
  }, graphRoot, RUNS, GRAPH_NOTES);

  // From a click until the canvas reports its layout settled; the first run opens the
  // pane, the later ones empty the cache with "Reset cache" and lay the graph out afresh.
  const settle = (buttonSel) =>
    browser.execute(async (button, graphSel) => {
      const t0 = performance.now();
      document.querySelector(graphSel)?.querySelector('[data-settled]')?.removeAttribute('data-settled');
      document.querySelector(button).click();
      for (;;) {
        await new Promise((r) => requestAnimationFrame(r));
        if (document.querySelector(`${graphSel} [data-settled="true"]`)) return performance.now() - t0;
        if (performance.now() - t0 > 240000) return -1;
      }
    }, buttonSel, grid('bench-graph', '[data-testid="memory-graph"]'));
  const opened = [];
  for (let r = 0; r < RUNS; r++) {
    const ms = await settle(r === 0 ? grid('bench-graph', 'button[aria-label="Open Graph view"]') : grid('bench-graph', 'button[aria-label="Reset layout cache"]'));
    if (ms < 0) throw new Error('the graph never settled');
    opened.push(ms);
  }

  // Dragging: the node nearest the canvas's centre, where the page draws it.
  const canvas = await browser.$(grid('bench-graph', '[data-testid="memory-graph-canvas"] canvas'));
  const at = await browser.execute((el) => {
    const r = el.getBoundingClientRect();
    let best = null;
    for (const p of window.__quellornMemoryGraph?.nodePoints() ?? []) {
      const x = Math.round(p.x - r.width / 2);
      const y = Math.round(p.y - r.height / 2);
      if (Math.abs(x) > r.width / 2 - 20 || Math.abs(y) > r.height / 2 - 20) continue;
      if (!best || x * x + y * y < best.x * best.x + best.y * best.y) best = { x, y };
    }
    return best;
  }, canvas);
  if (!at) throw new Error('no node found under the pointer');
  const idle = await idleFrames(browser, 300);
  await startFrames(browser);
  const drag = browser.action('pointer').move({ origin: canvas, x: at.x, y: at.y }).down();
  for (let i = 0; i < 300; i++) drag.move({ origin: canvas, x: at.x + Math.round(150 * Math.sin(i / 20)), y: at.y + Math.round(100 * Math.cos(i / 25)), duration: 16 });
  await drag.up().perform();
  const dragFrames = await stopFrames(browser);

  console.log(`memory graph of ${GRAPH_NOTES} notes, click to settled layout: median ${fmt(median(opened))} (opening ${fmt(opened[0])}, after Reset cache ${opened.slice(1).map(fmt).join(', ')})`);
  console.log(`  its build's requests alone from the page: median ${fmt(median(bare))}; ratio ${(median(opened) / median(bare)).toFixed(2)}`);
  console.log(frameLine('  dragging a node', dragFrames, idle));

  // ---- The list of 10,000 notes ----
  await openHiveTab(browser, 'bench-list');
  await runFromPalette(browser, 'open memory pane', 'panes.memory.open');
  await browser.waitUntil(
    () => browser.execute((s, n) => document.querySelectorAll(s).length >= n, grid('bench-list', '[role="group"][aria-label="Filter by tag"] button'), LIST_TAGS),
    { timeout: 300000, timeoutMsg: 'the list never showed its tags' },
  );
  await browser.execute((s) => { for (const b of document.querySelectorAll(s)) b.click(); }, grid('bench-list', '[role="group"][aria-label="Filter by tag"] button'));
  // Before the merge lands the toolbar already reads the server's total of the unfiltered
  // load (200 shown): wait for the merged list, which only the virtualised list can hold.
  await browser.waitUntil(
    () =>
      browser.execute(
        (s, list, n) => (document.querySelector(s)?.textContent.includes(`${n} memories`) ?? false) && document.querySelector(list) !== null,
        grid('bench-list', '[role="toolbar"]'),
        grid('bench-list', '[data-virtuoso-scroller]'),
        LIST_NOTES,
      ),
    { timeout: 300000, timeoutMsg: 'the merged list never held 10,000 notes' },
  );
  const listIdle = await idleFrames(browser, 300);
  const listSel = grid('bench-list', '[data-virtuoso-scroller]');
  const scrollFrames = await scrollScreens(browser, listSel);
  // The floor: the same cards' markup, copied once into a plain scrolling box of the same size
  // and look (nothing virtualised, nothing drawn by the page's code), scrolled the same way.
  await browser.execute((sel, count) => {
    const list = document.querySelector(sel);
    const cards = [...list.querySelectorAll('[data-index]')].map((item) => item.innerHTML);
    const box = document.createElement('div');
    box.id = 'bench-static-list';
    const r = list.getBoundingClientRect();
    const look = getComputedStyle(list.parentElement);
    Object.assign(box.style, {
      position: 'fixed', left: `${r.left}px`, top: `${r.top}px`, width: `${r.width}px`, height: `${r.height}px`,
      overflow: 'auto', zIndex: '10000', background: look.backgroundColor === 'rgba(0, 0, 0, 0)' ? '#171717' : look.backgroundColor,
      color: look.color, font: look.font,
    });
    const html = [];
    for (let i = 0; i < count; i++) html.push(`<div>${cards[i % cards.length]}</div>`);
    box.innerHTML = html.join('');
    document.body.appendChild(box);
  }, listSel, LIST_NOTES);
  await idleFrames(browser, 120);
  const floorFrames = await scrollScreens(browser, '#bench-static-list');
  await browser.execute(() => document.getElementById('bench-static-list').remove());

  console.log(frameLine(`memory list of ${LIST_NOTES} notes scrolled a screen per frame`, scrollFrames, listIdle));
  console.log(`  frames over 50 ms: ${scrollFrames.filter((f) => f > 50).length} of ${scrollFrames.length}`);
  console.log(`  the same cards as a plain static list, scrolled alike: median ${fmt(median(floorFrames))}, p95 ${fmt(quantile(floorFrames, 0.95))}; ` +
    `ratio of medians ${(median(scrollFrames) / median(floorFrames)).toFixed(2)}`);
} finally {
  await close();
}
