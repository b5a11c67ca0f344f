// Memory of the real program with one hive of four terminals: the proportional set size
// (PSS, from /proc/<pid>/smaps_rollup) of the program and of its WebKit helper processes,
// each split into anonymous, file-backed and shared memory. The same processes are
// measured first signed in on the home screen with no hive open, side by side in the
// same run, so the cost of the hive's grid and terminals shows on its own.
//
// Run (a build with the page, against the service stand-in on its port):
//   cd tests/e2e && QUELLORN_SERVICE_URL=http://127.0.0.1:<port> QUELLORN_BIN=<build>/bin/quellorn \
//     xvfb-run -a -s "-screen 0 1920x1080x24" node bench/memory.mjs
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { makeHome, programPath, programPids, startApp } from '../lib/app.js';
import { openHiveTab } from '../lib/page.js';
import { startSecretService } from '../lib/secrets.js';
import { signIn, startServiceWithAccount } from '../lib/signed-in.js';
import { bufferOf, waitForTerminals } from '../lib/terminals.js';

const HIVE = 'memory-hive';
const EMAIL = 'memory@example.com';
// Memory settles after start-up (caches filled, lazy allocations done); each sample is
// the last of a few taken this far apart once two in a row agree within 2 %.
const SAMPLE_EVERY_MS = 2000;

function rollup(pid) {
  const fields = {};
  for (const line of readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').split('\n')) {
    const m = /^(\w+):\s+(\d+) kB$/.exec(line);
    if (m) fields[m[1]] = Number(m[2]);
  }
  return fields;
}

function processName(pid) {
  const cmdline = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
  return cmdline[0] === programPath ? 'quellorn' : path.basename(cmdline[0]);
}

function sample(home) {
  const rows = [];
  for (const pid of programPids(home)) {
    try {
      const r = rollup(pid);
      rows.push({ pid, name: processName(pid), pss: r.Pss, anon: r.Pss_Anon, file: r.Pss_File, shmem: r.Pss_Shmem, rss: r.Rss });
    } catch {
      // the process ended while we looked
    }
  }
  rows.sort((a, b) => b.pss - a.pss);
  return { rows, total: rows.reduce((sum, r) => sum + r.pss, 0) };
}

async function settled(home) {
  let last = sample(home);
  for (let i = 0; i < 15; i++) {
    await new Promise((r) => setTimeout(r, SAMPLE_EVERY_MS));
    const next = sample(home);
    if (Math.abs(next.total - last.total) <= 0.02 * last.total) return next;
    last = next;
  }
  return last;
}

const mb = (kb) => `${(kb / 1024).toFixed(1)} MB`;
function report(title, { rows, total }) {
  console.log(`${title}: ${mb(total)} PSS`);
  for (const r of rows) console.log(`  ${r.name.padEnd(22)} pid ${String(r.pid).padEnd(8)} PSS ${mb(r.pss).padStart(9)}  (anon ${mb(r.anon)}, file ${mb(r.file)}, shmem ${mb(r.shmem)}; RSS ${mb(r.rss)})`);
}

const service = await startServiceWithAccount(EMAIL, 'Memory');
const home = makeHome();
const secrets = await startSecretService(home);
let app;
try {
  app = await startApp({ home, secretService: secrets });
  const { browser } = app;
  await signIn(browser, EMAIL);
  const base = await settled(home);
  report('signed in, home screen, no hive', base);

  const folder = path.join(home.root, 'projects', 'memory');
  mkdirSync(folder, { recursive: true });
  const made = await app.invoke('hive_create', { input: { id: HIVE, name: 'Memory', path: folder, color: 'jade' } });
  if (!made.ok) throw new Error(JSON.stringify(made));
  // The hive list is read when the main screen mounts.
  await browser.execute(() => window.location.reload());
  await browser.$('header.titlebar').waitForDisplayed({ timeout: 20000 });
  await openHiveTab(browser, HIVE);
  const terminals = await waitForTerminals(browser, HIVE, 4);
  for (const t of terminals) {
    await browser.waitUntil(async () => /[$#] ?$/m.test((await bufferOf(browser, t.ptyId)) ?? ''), { timeout: 20000, timeoutMsg: 'no prompt' });
  }
  const page = await browser.execute(() => ({
    renderers: [...document.querySelectorAll('[data-terminal-host] .xterm')].map((x) => (x.querySelector('canvas') ? 'webgl' : 'dom')),
    elements: document.getElementsByTagName('*').length,
  }));
  const hive = await settled(home);
  report('one hive with four terminals', hive);
  console.log(`  terminals drawn by: ${page.renderers.join(', ')}; elements in the page: ${page.elements}`);
  console.log(`hive / home screen: ${(hive.total / base.total).toFixed(3)} (the hive adds ${mb(hive.total - base.total)})`);
} finally {
  await app?.close().catch((e) => console.error(e));
  await secrets.stop();
  await service.close();
}
