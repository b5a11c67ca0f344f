// Source control in the real program, with a repository of 5,000 changed files and one
// file of 20,000 changed lines:
//  - opening the source-control pane until its rows are painted, against `git_status` alone
//    (the panel also asks for the branch, the branches and the history, in parallel);
//  - opening the big file's diff until its rows are painted, and "Load all" until the whole
//    diff is laid out, against `git_diff` of that file alone;
//  - frame times while the whole diff is scrolled through, one step per frame (each step a
//    screen or more, about 600 frames in all), beside as many frames of the idle page and
//    beside the bare floor: a plain scroller of the same size, over as many rows of the same
//    height, that draws the rows in view as bare text with no framework, scrolled the same way.
//    Under Xvfb every frame that changes anything at all is composited in software, so that
//    floor, not the idle page, is what the diff's own work is measured against.
// Each figure is the median of RUNS runs; the backend command is timed from the page too,
// in the same run, so both sides pay the same road through the web view.
// It starts the service stand-in on the port the page was built against (47810 for a
// build by scripts/test.sh; QUELLORN_SERVICE_URL names another).
// Usage: cd tests/e2e && QUELLORN_BIN=../../build/bin/quellorn xvfb-run -a -s "-screen 0 1920x1080x24" node bench/source-control.mjs
import { execFileSync } from 'node:child_process';
import { mkdirSync, realpathSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startSignedInApp } from '../lib/signed-in.js';
import { must, openHiveTab } from '../lib/page.js';

const FILES = 5000;
const BIG_LINES = 20000;
const RUNS = 5;
const HIVE = 'bench-scm';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (ms) => `${ms.toFixed(1)} ms`;

function makeRepository(home) {
  const root = path.join(home.root, 'projects', 'big');
  mkdirSync(path.join(root, 'src'), { recursive: true });
  const git = (...args) =>
    execFileSync('git', args, {
      cwd: root,
      env: { ...process.env, HOME: home.root, GIT_CONFIG_GLOBAL: '/dev/null', GIT_CONFIG_NOSYSTEM: '1' },
      maxBuffer: 1 << 30,
    });
  git('init', '-q', '-b', 'main');
  git('config', 'user.name', 'Bench');
  git('config', 'user.email', 'bench@example.test');
  for (let i = 0; i < FILES; i++) {
    mkdirSync(path.join(root, 'src', `d${i % 50}`), { recursive: true });
    writeFileSync(path.join(root, 'src', `d${i % 50}`, `f${i}.txt`), `file ${i}\n`);
  }
  writeFileSync(path.join(root, 'big.txt'), Array.from({ length: BIG_LINES }, (_, i) => `line ${i} of the original text`).join('\n') + '\n');
  git('add', '.');
  git('commit', '-q', '-m', 'base');
  for (let i = 0; i < FILES; i++) writeFileSync(path.join(root, 'src', `d${i % 50}`, `f${i}.txt`), `file ${i}, changed\n`);
  // Every line changed: 20,000 deleted and 20,000 added lines in the diff.
  writeFileSync(path.join(root, 'big.txt'), Array.from({ length: BIG_LINES }, (_, i) => `line ${i} of the edited text`).join('\n') + '\n');
  return realpathSync(root);
}

const { app, close } = await startSignedInApp('bench-scm@example.com', 'Bench');
try {
  const { browser } = app;
  await browser.setTimeout({ script: 300000 });
  const root = makeRepository(app.home);
  await must(app, 'hive_create', { input: { id: HIVE, name: 'Big', path: root, color: 'jade' } });
  await browser.refresh();
  await browser.$('header.titlebar').waitForDisplayed({ timeout: 30000 });
  await openHiveTab(browser, HIVE);
  await must(app, 'fs_register_hive_root', { hiveId: HIVE, root });

  // The backend commands alone, timed in the page.
  const bare = await browser.execute(async (r, runs) => {
    const time = async (name, args) => {
      const t0 = performance.now();
      await window.__QUELLORN__.invoke(name, args);
      return performance.now() - t0;
    };
    const status = [];
    const diff = [];
    await time('git_status', { root: r });
    for (let i = 0; i < runs; i++) status.push(await time('git_status', { root: r }));
    for (let i = 0; i < runs; i++) diff.push(await time('git_diff', { root: r, opts: { file: 'big.txt', from: 'index', to: 'workdir' } }));
    return { status, diff };
  }, root, RUNS);

  // From the request to open the pane until its rows are painted (the next frame after they
  // are in the page). Only the first opening counts: later ones show the lists kept from it.
  const panel = await browser.execute(async (hiveId) => {
    const { appBus } = window.__quellornTest;
    const host = document.querySelector(`[data-dockview-host][data-hive-id="${hiveId}"]`);
    const t0 = performance.now();
    appBus.emit('dockview.add-pane', { kind: 'source-control', hiveId });
    await new Promise((resolve) => {
      // The group's first row and its overflow line: the list and the rest of the group are drawn.
      const check = () =>
        host.querySelector('[data-source-control] li[data-path]') && host.querySelector('[data-source-control] [data-overflow]') ? resolve() : requestAnimationFrame(check);
      check();
    });
    await new Promise((r) => requestAnimationFrame(() => r()));
    return performance.now() - t0;
  }, HIVE);

  // From the row's request to open the diff until its first rows are painted, then "Load all".
  const diffOpen = [];
  const loadAll = [];
  for (let i = 0; i < RUNS; i++) {
    const [opened, all] = await browser.execute(async (hiveId, r) => {
      const { appBus } = window.__quellornTest;
      const host = document.querySelector(`[data-dockview-host][data-hive-id="${hiveId}"]`);
      const frame = () => new Promise((res) => requestAnimationFrame(() => res()));
      const until = (test) => new Promise((res) => { const check = () => (test() ? res() : requestAnimationFrame(check)); check(); });
      const t0 = performance.now();
      appBus.emit('diff-viewer.open', { hiveId, root: r, path: 'big.txt', oldPath: null, status: 'modified', from: 'index', to: 'workdir' });
      await until(() => host.querySelector('section[aria-label="Diff of big.txt"] .diff-viewer__row'));
      await frame();
      const opened = performance.now() - t0;
      const button = [...host.querySelectorAll('section[aria-label="Diff of big.txt"] button')].find((b) => b.textContent === 'Load all');
      const t1 = performance.now();
      button.click();
      await until(() => !host.querySelector('section[aria-label="Diff of big.txt"] button') || ![...host.querySelectorAll('section[aria-label="Diff of big.txt"] button')].some((b) => b.textContent === 'Load all'));
      await frame();
      const all = performance.now() - t1;
      return [opened, all];
    }, HIVE, root);
    diffOpen.push(opened);
    loadAll.push(all);
    if (i < RUNS - 1) {
      await browser.execute(() => window.__quellornTest.appBus.emit('dockview.close-active'));
      await browser.pause(300);
    }
  }

  // Scrolls the whole diff, one step per frame, and records each frame's time; in rounds
  // of 100 frames, so that no single call to the page outlasts the driver's patience.
  const frames = { times: [], idle: [], height: 0 };
  for (let done = false; !done; ) {
    const round = await browser.execute(async (hiveId) => {
      const scroller = document.querySelector(`[data-dockview-host][data-hive-id="${hiveId}"] section[aria-label="Diff of big.txt"] [data-virtuoso-scroller]`);
      // At most about 600 frames for the whole height: each step lands on rows not yet drawn.
      const step = Math.max(Math.round(scroller.clientHeight * 0.8), Math.ceil(scroller.scrollHeight / 600));
      const atEnd = () => scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1;
      const times = [];
      await new Promise((r) => requestAnimationFrame(() => r()));
      let last = performance.now();
      while (!atEnd() && times.length < 100) {
        scroller.scrollTop += step;
        await new Promise((r) => requestAnimationFrame(() => r()));
        const now = performance.now();
        times.push(now - last);
        last = now;
      }
      // The bare page's frames, side by side: as many frames with nothing scrolled.
      const idle = [];
      last = performance.now();
      for (let i = 0; i < times.length; i++) {
        await new Promise((r) => requestAnimationFrame(() => r()));
        const now = performance.now();
        idle.push(now - last);
        last = now;
      }
      return { times, idle, height: scroller.scrollHeight, done: atEnd() };
    }, HIVE);
    frames.times.push(...round.times);
    frames.idle.push(...round.idle);
    frames.height = round.height;
    done = round.done || round.times.length === 0;
  }
  // The bare floor, in the diff's place: the same steps over as many rows of plain text.
  const floor = await browser.execute(async (hiveId, count) => {
    const scroller = document.querySelector(`[data-dockview-host][data-hive-id="${hiveId}"] section[aria-label="Diff of big.txt"] [data-virtuoso-scroller]`);
    const place = scroller.getBoundingClientRect();
    const bare = document.createElement('div');
    Object.assign(bare.style, {
      position: 'fixed', left: `${place.left}px`, top: `${place.top}px`, width: `${place.width}px`, height: `${place.height}px`,
      overflow: 'auto', zIndex: '10000', background: '#0a0a0a', color: '#e5e5e5', font: '12px/20px monospace', whiteSpace: 'pre',
    });
    const content = document.createElement('div');
    Object.assign(content.style, { position: 'relative', height: `${count * 20}px` });
    bare.append(content);
    document.body.append(bare);
    const draw = () => {
      const first = Math.floor(bare.scrollTop / 20);
      const rows = document.createDocumentFragment();
      for (let i = first; i < Math.min(count, first + Math.ceil(bare.clientHeight / 20) + 1); i++) {
        const row = document.createElement('div');
        Object.assign(row.style, { position: 'absolute', top: `${i * 20}px`, height: '20px' });
        row.textContent = `${i + 1}  line ${i} of the original text    ${i + 1}  line ${i} of the edited text`;
        rows.append(row);
      }
      content.replaceChildren(rows);
    };
    bare.addEventListener('scroll', draw);
    draw();
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    await frame();
    const step = Math.max(Math.round(bare.clientHeight * 0.8), Math.ceil(bare.scrollHeight / 600));
    const times = [];
    let last = performance.now();
    while (bare.scrollTop + bare.clientHeight < bare.scrollHeight - 1) {
      bare.scrollTop += step;
      await frame();
      const now = performance.now();
      times.push(now - last);
      last = now;
    }
    bare.remove();
    return times;
  }, HIVE, frames.height / 20);
  const sorted = [...frames.times].sort((a, b) => a - b);
  const idleSorted = [...frames.idle].sort((a, b) => a - b);

  console.log(`repository: ${FILES} changed files; big.txt: ${BIG_LINES} lines changed (${2 * BIG_LINES} diff lines); medians of ${RUNS} runs`);
  console.log(`panel open to painted rows (first opening): ${fmt(panel)}; git_status alone: ${fmt(median(bare.status))}; ratio ${(panel / median(bare.status)).toFixed(2)}`);
  console.log(`diff open to painted rows (first 5000 lines): ${fmt(median(diffOpen))}; git_diff alone: ${fmt(median(bare.diff))}; ratio ${(median(diffOpen) / median(bare.diff)).toFixed(2)}`);
  console.log(`"Load all" to painted rows (all ${2 * BIG_LINES} lines): ${fmt(median(loadAll))}`);
  const p95 = (xs) => xs[Math.floor(xs.length * 0.95)];
  console.log(`scrolling the whole diff (${frames.times.length} frames over ${frames.height} px): median ${fmt(median(frames.times))}, p95 ${fmt(p95(sorted))}, worst ${fmt(sorted.at(-1))}`);
  console.log(`the same number of idle frames: median ${fmt(median(frames.idle))}, p95 ${fmt(p95(idleSorted))}, worst ${fmt(idleSorted.at(-1))}; ratio of medians ${(median(frames.times) / median(frames.idle)).toFixed(2)}`);
  const floorSorted = [...floor].sort((a, b) => a - b);
  console.log(`the bare floor, plain rows scrolled in the diff's place (${floor.length} frames): median ${fmt(median(floor))}, p95 ${fmt(p95(floorSorted))}; diff/floor ratio of medians ${(median(frames.times) / median(floor)).toFixed(2)}`);
} finally {
  await close();
}
