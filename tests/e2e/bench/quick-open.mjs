// Quick open over a hive of 50,000 files in the real program. The index: the time from
// the hive's listing to the index being ready, beside the same listing asked for alone
// from the page; and the web view's memory while and after the index is made ready,
// beside the same hive opened over an empty folder. A fuzzy query: each key typed into
// the dialog, from the key's press until the input shows it, until its rows are in the
// page and until the next frame after that, beside the same fuzzy match (the same
// matcher, loaded into the page as plain script) run over the same 50,000 names for each
// typed query; and each query's time in the ranking worker, from its sending to its
// answer (the way there, the ranking, the way back), or in the page for the keys answered
// there; and the time from each frame of the page to the next while the keys are typed,
// the longest being the page's longest freeze.
// It starts the service stand-in on the port the page was built against (47810 for a
// build by scripts/test.sh; QUELLORN_SERVICE_URL names another).
// Usage: cd tests/e2e && QUELLORN_BIN=../../build/bin/quellorn xvfb-run -a -s "-screen 0 1920x1080x24" node bench/quick-open.mjs [files]
import { mkdirSync, readFileSync, realpathSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { programPids } from '../lib/app.js';
import { startSignedInApp } from '../lib/signed-in.js';
import { must, openHiveTab } from '../lib/page.js';

const FILES = Number(process.argv[2] ?? 50000);
const QUERIES = ['button', 'usrcfg', 'index ts', 'parsre', 'hlpr', 'modal', 'store', 'compnt', 'layout', 'sched'];

const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];
const median = (xs) => quantile(xs, 0.5);
const fmt = (ms) => `${ms.toFixed(2)} ms`;
const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;

// Names of a plausible code base, the same for every run.
function makeTree(home) {
  const words = ['button', 'modal', 'store', 'config', 'user', 'parser', 'helper', 'index', 'layout', 'schedule', 'render', 'network',
    'cache', 'theme', 'router', 'session', 'table', 'chart', 'upload', 'search', 'queue', 'worker', 'format', 'menu', 'panel'];
  const exts = ['ts', 'tsx', 'js', 'css', 'md', 'json'];
  let seed = 7;
  const next = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const root = path.join(home.root, 'projects', 'big');
  const names = [];
  for (let i = 0; i < FILES; i++) {
    const dir = path.join(`pkg${i % 50}`, 'src', `${words[next(words.length)]}${i % 20}`);
    const name = `${words[next(words.length)]}${words[next(words.length)].replace(/^./, (c) => c.toUpperCase())}${i}.${exts[next(exts.length)]}`;
    mkdirSync(path.join(root, dir), { recursive: true });
    writeFileSync(path.join(root, dir, name), '');
    names.push(name);
  }
  mkdirSync(path.join(home.root, 'projects', 'empty'), { recursive: true });
  return { root: realpathSync(root), empty: realpathSync(path.join(home.root, 'projects', 'empty')), names };
}

function webViewRssKib(home) {
  let total = 0;
  for (const pid of programPids(home)) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('WebKitWebProcess')) continue;
      total += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
    } catch {
      // gone meanwhile
    }
  }
  return total;
}

const waitFor = (browser, check, what, timeout = 300000) => browser.waitUntil(check, { timeout, interval: 200, timeoutMsg: what });
const settle = (browser, ms) => browser.execute((wait) => new Promise((r) => setTimeout(r, wait)), ms);

const { app, close } = await startSignedInApp('bench-open@example.com', 'Bench');
try {
  const { browser } = app;
  await browser.setTimeout({ script: 600000 });
  const { root, empty, names } = makeTree(app.home);
  await must(app, 'hive_create', { input: { id: 'bench-empty', name: 'Empty', path: empty, color: 'jade' } });
  await must(app, 'hive_create', { input: { id: 'bench-big', name: 'Big', path: root, color: 'jade' } });
  await browser.refresh();
  await browser.$('header.titlebar').waitForDisplayed({ timeout: 30000 });
  const indexMeasure = (hive) =>
    browser.execute((name) => performance.getEntriesByName(name).at(-1)?.duration ?? null, `quick-open:index:${hive}`);

  // Memory: the empty hive opened, then the big one, each settled. The web view's memory
  // swings by tens of MiB as its script engine collects garbage, so it is read every
  // 200 ms: the empty hive's least over 3 s; the big one's at 3 s after its index was
  // ready, its peak over 10 s (the index built, the ranking worker's quiet-time work and
  // its garbage, which takes about a second on this hive) and its least over the last 5 s
  // (what the index costs to hold).
  const sampleRss = async (ms) => {
    const samples = [];
    for (const end = Date.now() + ms; Date.now() < end;) {
      samples.push(webViewRssKib(app.home));
      await new Promise((r) => setTimeout(r, 200));
    }
    return samples;
  };
  await settle(browser, 3000);
  const rssHome = Math.min(...(await sampleRss(3000)));
  await openHiveTab(browser, 'bench-empty');
  await waitFor(browser, async () => (await indexMeasure('bench-empty')) !== null, 'the empty index');
  await settle(browser, 3000);
  const rssEmpty = Math.min(...(await sampleRss(3000)));
  await openHiveTab(browser, 'bench-big');
  await waitFor(browser, async () => (await indexMeasure('bench-big')) !== null, 'the big index');
  const indexMs = await indexMeasure('bench-big');
  const rssAfter = await sampleRss(10000);
  const rssBig = rssAfter[Math.min(rssAfter.length - 1, 15)];
  const rssPeak = Math.max(...rssAfter);
  const rssHeld = Math.min(...rssAfter.slice(-25));

  // The listing alone, asked for from the page the same way (median of 3).
  const listing = await browser.executeAsync(async (dir, done) => {
    const times = [];
    let count = 0;
    for (let i = 0; i < 3; i++) {
      const start = performance.now();
      const entries = await window.__QUELLORN__.invoke('fs_read_dir_recursive', { root: dir, ignoreGitignore: false });
      times.push(performance.now() - start);
      count = entries.filter((e) => e.kind === 'file').length;
    }
    done({ ms: times.sort((a, b) => a - b)[1], count });
  }, root);

  // Keys typed into the dialog: press to the key shown in the input, to its rows in the
  // page (the list is marked busy while its rows are behind the input), and to the next
  // frame after them.
  await browser.execute(() => {
    window.__keys = [];
    document.addEventListener('keydown', (e) => {
      if (!(e.target instanceof HTMLInputElement) || !e.target.classList.contains('quick-open__input')) return;
      const sample = { pressed: performance.now(), back: e.key === 'Backspace', echo: null, rows: null, frame: null };
      window.__keys.push(sample);
      const list = document.querySelector('[data-testid="quick-open"]');
      const observer = new MutationObserver(() => {
        const now = performance.now();
        if (sample.echo === null) sample.echo = now;
        if (list.querySelector('[aria-busy="true"]')) return;
        observer.disconnect();
        sample.rows = now;
        sample.query = e.target.value;
        requestAnimationFrame(() => (sample.frame = performance.now()));
      });
      observer.observe(list, { childList: true, subtree: true, characterData: true, attributes: true });
    }, true);
  });
  await browser.$('body').click();
  await browser.keys(['Control', 'p']);
  const input = browser.$('[data-testid="quick-open"] input.quick-open__input');
  await input.waitForDisplayed({ timeout: 10000 });
  await browser.execute(() => (window.__keys = []));
  // The page's frames while the keys are typed: a long gap between two is the page frozen.
  await browser.execute(() => {
    window.__frames = { last: performance.now(), gaps: [], on: true };
    const tick = (now) => {
      window.__frames.gaps.push(now - window.__frames.last);
      window.__frames.last = now;
      if (window.__frames.on) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const typed = [];
  // A key whose rows come out as they were changes nothing in the page: it is waited for
  // half a second and then left out of the figures.
  const keyDone = () =>
    browser.waitUntil(
      () => browser.execute(() => {
        const last = window.__keys.at(-1);
        return last !== undefined && (last.frame !== null || performance.now() - last.pressed > 500);
      }),
      { timeout: 10000, interval: 20, timeoutMsg: 'a key never reached the page' },
    );
  for (const query of QUERIES) {
    for (let i = 1; i <= query.length; i++) {
      await browser.keys([query[i - 1]]);
      typed.push(query.slice(0, i));
      await keyDone();
    }
    for (let i = query.length - 1; i >= 0; i--) {
      await browser.keys(['Backspace']);
      if (i > 0) typed.push(query.slice(0, i));
      await keyDone();
    }
  }
  const gaps = await browser.execute(() => {
    window.__frames.on = false;
    return window.__frames.gaps;
  });
  const samples = await browser.execute(() => window.__keys.filter((k) => k.rows !== null));
  const toEcho = samples.map((s) => s.echo - s.pressed);
  const toRows = samples.map((s) => s.rows - s.pressed);
  const toFrame = samples.map((s) => s.frame - s.pressed);
  const shown = await browser.execute(() => document.querySelectorAll('[data-testid="quick-open"] .quick-open__item').length);
  // Each query from its sending to the ranking worker to its answer, the worker's own
  // time ranking it, and each answer from its arrival to its rows in the page.
  // The way there (sent to the ranking's start in the worker) and back (the ranking's end
  // to the answer in the page), where the build measures them.
  // And the queries ranked in the page, as a first key is from the rows the worker ranked ahead.
  const [rankEntries, ownEntries, drawEntries, thereEntries, backEntries, pageEntries] = await browser.execute(() =>
    ['quick-open:rank', 'quick-open:rank:worker', 'quick-open:draw', 'quick-open:rank:there', 'quick-open:rank:back', 'quick-open:rank:page'].map((name) =>
      performance.getEntriesByName(name).map((e) => ({ start: e.startTime, duration: e.duration }))));
  const [inWorker, workerOwn, drawn, there, back, inPage] =
    [rankEntries, ownEntries, drawEntries, thereEntries, backEntries, pageEntries].map((entries) => entries.map((e) => e.duration));

  // The same matcher as plain script in the same page, over the same names, for each typed query.
  const require = createRequire(import.meta.url);
  const matcherScript = readFileSync(require.resolve('../../../ui/node_modules/@leeoniya/ufuzzy/dist/uFuzzy.iife.min.js'), 'utf8');
  // The page's security policy admits no eval: the matcher's text goes in as the body of
  // the driver's own script.
  const bare = await browser.execute(
    `${matcherScript}
    const [haystack, queries] = arguments;
    const matcher = new uFuzzy({ intraMode: 1, intraIns: 1 });
    const times = [];
    for (const q of queries) {
      const start = performance.now();
      const idxs = matcher.filter(haystack, q);
      if (idxs && idxs.length > 0) matcher.sort(matcher.info(idxs, haystack, q), haystack, q);
      times.push(performance.now() - start);
    }
    return times;`,
    names,
    typed,
  );

  console.log(`files: ${FILES} written, ${listing.count} listed; ${samples.length} keys typed (${typed.length} queries), ${shown} rows at the end`);
  console.log(`index to ready:             ${fmt(indexMs)}  (${(indexMs / listing.ms).toFixed(2)}x the listing alone, ${fmt(listing.ms)})`);
  console.log(`web view memory:            +${mib(rssBig - rssEmpty)} for the 50,000-file hive 3 s after its index was ready (peak +${mib(rssPeak - rssEmpty)}, least over 5-10 s +${mib(rssHeld - rssEmpty)}), against +${mib(rssEmpty - rssHome)} for the empty one (home ${mib(rssHome)})`);
  console.log(`key to the input shown:     median ${fmt(median(toEcho))}, p99 ${fmt(quantile(toEcho, 0.99))}`);
  console.log(`key to rows in the page:    median ${fmt(median(toRows))}, p99 ${fmt(quantile(toRows, 0.99))} (goal: under one frame, 16.7 ms)`);
  const rowsOf = (back) => samples.filter((s) => s.back === back).map((s) => s.rows - s.pressed);
  console.log(`  of which letters typed:   median ${fmt(median(rowsOf(false)))}, p99 ${fmt(quantile(rowsOf(false), 0.99))}; taken back: median ${fmt(median(rowsOf(true)))}, p99 ${fmt(quantile(rowsOf(true), 0.99))}`);
  if (inWorker.length > 0) console.log(`ranking worker, sent to answer: median ${fmt(median(inWorker))}, p99 ${fmt(quantile(inWorker, 0.99))} (${inWorker.length} queries)`);
  if (workerOwn.length > 0) console.log(`  of which ranking in it:  median ${fmt(median(workerOwn))}, p99 ${fmt(quantile(workerOwn, 0.99))}`);
  if (there.length > 0) console.log(`  the way there:           median ${fmt(median(there))}, p99 ${fmt(quantile(there, 0.99))}; the way back: median ${fmt(median(back))}, p99 ${fmt(quantile(back, 0.99))}`);
  const within = (entries, s) => entries.filter((e) => e.start >= s.pressed - 0.5 && e.start + e.duration <= s.rows + 0.5);
  if (drawn.length > 0) console.log(`answer to rows drawn:       median ${fmt(median(drawn))}, p99 ${fmt(quantile(drawn, 0.99))} (${drawn.length} answers)`);
  if (inPage.length > 0) console.log(`ranked in the page:         median ${fmt(median(inPage))}, p99 ${fmt(quantile(inPage, 0.99))} (${inPage.length} queries)`);
  // The keys whose rows came in their own task, with no answer from the worker: first keys answered from the rows ranked ahead.
  const pageOnly = samples.filter((s) => within(rankEntries, s).length === 0 && within(pageEntries, s).length > 0).map((s) => s.rows - s.pressed);
  if (pageOnly.length > 0) console.log(`  keys ranked in the page, to rows: median ${fmt(median(pageOnly))}, p99 ${fmt(quantile(pageOnly, 0.99))} (${pageOnly.length} keys)`);
  // The slowest keys, each with its stages: the query's time in the worker (the worker's
  // own part of it) and its answer's drawing, as measured within the key's own time.
  const slowest = [...samples].sort((a, b) => (b.rows - b.pressed) - (a.rows - a.pressed)).slice(0, 8);
  console.log('slowest keys (to rows; in the worker, of which there, ranking, back; answer to rows drawn; ranked in the page):');
  for (const s of slowest) {
    const stage = (entries) => within(entries, s).map((e) => e.duration.toFixed(1)).join('+') || '-';
    console.log(`  ${JSON.stringify(s.query).padEnd(12)} ${s.back ? 'back ' : 'typed'} ${fmt(s.rows - s.pressed).padStart(9)}; ${stage(rankEntries)} (${stage(thereEntries)}, ${stage(ownEntries)}, ${stage(backEntries)}); ${stage(drawEntries)}; ${stage(pageEntries)}`);
  }
  console.log(`key to the next frame:      median ${fmt(median(toFrame))}, p99 ${fmt(quantile(toFrame, 0.99))}`);
  console.log(`frame to frame while typing: median ${fmt(median(gaps))}, p99 ${fmt(quantile(gaps, 0.99))}, longest ${fmt(Math.max(...gaps))}`);
  console.log(`plain matcher per query:    median ${fmt(median(bare))}, p99 ${fmt(quantile(bare, 0.99))}  (rows in the page: ${(median(toRows) / median(bare)).toFixed(2)}x the median, ${(quantile(toRows, 0.99) / quantile(bare, 0.99)).toFixed(2)}x the p99)`);
} finally {
  await close();
}
