// The planner client under load in the real program, each figure beside the bare tool
// measured in the same run:
// 1. Event routing: the service stand-in sends 1,000 planner events a second for 30 s to
//    an open hive's planner socket (checked, routed into the stores); then the same
//    events to a bare WebSocket opened in the same page that only parses them. A probe
//    in the page ticks every 4 ms; its longest gap is the longest main-thread task.
// 2. Spawn to terminal: the time from the service sending a worker spawn until the agent
//    in the worker terminal reads the first byte of its instruction (median of N runs),
//    against the page typing the same text into the same terminal with pty_write.
//
// Run (a build with the page, against the service stand-in on its port):
//   cd tests/e2e && QUELLORN_SERVICE_URL=http://127.0.0.1:<port> QUELLORN_BIN=<build>/bin/quellorn \
//     xvfb-run -a -s "-screen 0 1920x1080x24" node bench/planner.mjs [seconds] [spawns]
import { randomUUID } from 'node:crypto';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createService } from '../../../service/src/server.js';
import { makeHome, startApp } from '../lib/app.js';
import { installFakeClis } from '../lib/fake-clis.js';
import { openHiveTab, openPalette, testId } from '../lib/page.js';
import { startSecretService } from '../lib/secrets.js';
import { signIn } from '../lib/signed-in.js';

const SECONDS = Number(process.argv[2] ?? 30);
const SPAWNS = Number(process.argv[3] ?? 15);
const RATE = 1000;
const EMAIL = 'bench-planner@example.com';
const PASSWORD = 'a long enough password';
const HIVE = '7e1d2c3b-4a59-4f68-9d7e-8c6b5a4f3e2d';
const BARE_HIVE = '2b3c4d5e-6f70-4182-93a4-b5c6d7e8f901';
const PLAN = randomUUID();
const WORKER = randomUUID();
const serviceUrl = new URL(process.env.QUELLORN_SERVICE_URL ?? 'http://127.0.0.1:47810');

// The agent takes each byte as it comes: the first byte of an instruction notes the time.
const AGENT = [
  'stty -icanon -echo min 1 time 0',
  'while :; do',
  '  c=$(dd bs=1 count=1 2>/dev/null)',
  '  date +%s%N >> "$HOME/first-bytes"',
  '  IFS= read -r rest',
  '  echo "DONE: ok"',
  'done',
].join('\n');

const dataDir = mkdtempSync(path.join(os.tmpdir(), 'quellorn-bench-planner-'));
const service = createService({ dataDir, log: () => {} });
const base = await service.listen(Number(serviceUrl.port));
const signUp = await fetch(`${base}/v1/auth/sign-up/email`, {
  method: 'POST',
  headers: { 'Content-Type': 'application/json' },
  body: JSON.stringify({ email: EMAIL, password: PASSWORD, name: 'Bench' }),
});
const { token, user } = await signUp.json();
const reports = [];
const takeReport = service.planner.workerReport.bind(service.planner);
service.planner.workerReport = (who, frame) => {
  reports.push(frame);
  return takeReport(who, frame);
};

const stamp = () => ({ event_id: randomUUID(), timestamp: new Date().toISOString() });
function eventAt(n) {
  switch (n % 10) {
    case 0:
    case 1:
      return { type: 'queen.plan.thought', ...stamp(), plan_id: PLAN, delta: `#${n} weighing the next step; `, phase: 'planner' };
    case 2:
      return {
        type: 'drone.issue.found', ...stamp(), hive_id: HIVE, plan_id: PLAN, task_id: 'T1', run_id: 'r1', drone_id: 'style',
        issue: { severity: 'low', title: `Issue ${n}`, description: 'long line', category: 'style' },
      };
    case 3:
      return { type: 'queen.honey.deducted', ...stamp(), user_id: user.id, amount: 1, balance: 1_000_000 - n, role: 'worker', model: 'm', plan_id: PLAN, task_id: 'T1' };
    default:
      return {
        type: 'queen.execution.worker_output', ...stamp(), plan_id: PLAN, task_id: 'T1', worker_id: WORKER,
        chunk: `#${n} compiling src/module_${n % 97}.ts\n`, stream: 'stdout',
      };
  }
}

/** Sends RATE events a second for SECONDS to `hiveId`'s sockets, 10 every 10 ms. */
async function pump(hiveId) {
  const total = RATE * SECONDS;
  const started = performance.now();
  let sent = 0;
  while (sent < total) {
    const due = Math.min(total, Math.floor(((performance.now() - started) / 1000) * RATE) + 10);
    for (; sent < due; sent++) service.queenSocket.broadcast(user.id, hiveId, eventAt(sent));
    await new Promise((r) => setTimeout(r, 10));
  }
  return total;
}

const probeStart = (browser) =>
  browser.execute(() => {
    const probe = { last: performance.now(), gaps: [] };
    probe.timer = setInterval(() => {
      const now = performance.now();
      probe.gaps.push(now - probe.last);
      probe.last = now;
    }, 4);
    window.__plannerProbe = probe;
  });

const probeStop = (browser) =>
  browser.execute(() => {
    const probe = window.__plannerProbe;
    clearInterval(probe.timer);
    const gaps = probe.gaps.sort((a, b) => a - b);
    return { max: gaps.at(-1), p99: gaps[Math.floor(gaps.length * 0.99)], over50: gaps.filter((g) => g > 50).length };
  });

// The first seconds after sign-in and after a hive opens hold long tasks of their own (under
// a software GL renderer the web process compiles its drawing shaders on the main thread):
// each probe starts once the page has been quiet (no gap over 50 ms) for two seconds.
async function waitForQuietPage(browser) {
  const started = performance.now();
  for (;;) {
    await probeStart(browser);
    await new Promise((r) => setTimeout(r, 2000));
    const { max } = await probeStop(browser);
    if (max <= 50) return performance.now() - started;
    if (performance.now() - started > 30000) throw new Error(`the page never settled (last longest task ${max} ms)`);
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fmt = (ms) => `${ms.toFixed(1)} ms`;

const home = makeHome();
const secrets = await startSecretService(home);
let app;
try {
  const folder = path.join(home.root, 'projects', 'bench');
  mkdirSync(folder, { recursive: true });
  const { env } = installFakeClis(home.root, [{ name: 'claude', version: '1.4.2', banner: 'bench agent ready', session: AGENT }], {
    profiles: ['.profile', '.bashrc'],
  });
  app = await startApp({ home, secretService: secrets, env });
  const { browser } = app;
  const made = await app.invoke('hive_create', { input: { id: HIVE, name: 'Bench', path: folder, color: 'jade' } });
  if (!made.ok) throw new Error(JSON.stringify(made));
  await browser.$('#login-email').waitForDisplayed({ timeout: 20000 });
  await signIn(browser, EMAIL);
  await openHiveTab(browser, HIVE);
  await browser.waitUntil(() => browser.execute((id) => window.__quellornPlanner.state(id).connection.wsStatus === 'connected', HIVE), {
    timeout: 20000,
    timeoutMsg: 'the planner socket did not connect',
  });

  // 1. Routing against a bare socket.
  const settled = await waitForQuietPage(browser);
  await probeStart(browser);
  const routed = await pump(HIVE);
  await browser.waitUntil(
    () => browser.execute((id, last) => window.__quellornPlanner.lastThought(id)?.startsWith(`#${last} `) ?? false, HIVE, routed - 1),
    { timeout: 60000, interval: 100, timeoutMsg: 'not every event was routed' },
  );
  const app1 = await probeStop(browser);

  await browser.execute(
    (url, protocol, hive) =>
      new Promise((resolve) => {
        const socket = new WebSocket(url, [protocol]);
        window.__bareSocket = { socket, count: 0 };
        socket.onmessage = (m) => {
          JSON.parse(m.data);
          window.__bareSocket.count += 1;
        };
        socket.onopen = () => {
          socket.send(JSON.stringify({ type: 'subscribe', hive_id: hive }));
          resolve();
        };
      }),
    `${base.replace('http', 'ws')}/queen-ws`,
    `session.${token}`,
    BARE_HIVE,
  );
  await waitForQuietPage(browser);
  await probeStart(browser);
  const bareSent = await pump(BARE_HIVE);
  await browser.waitUntil(() => browser.execute((n) => window.__bareSocket.count >= n, bareSent), {
    timeout: 60000,
    interval: 100,
    timeoutMsg: 'the bare socket missed events',
  });
  const bare = await probeStop(browser);
  await browser.execute(() => window.__bareSocket.socket.close());

  console.log(`the page settled ${fmt(settled)} after the hive opened`);
  console.log(`routing ${RATE} events/s for ${SECONDS} s (${routed} events), longest main-thread task:`);
  console.log(`  planner socket into the stores: max ${fmt(app1.max)}, p99 ${fmt(app1.p99)}, gaps over 50 ms: ${app1.over50}`);
  console.log(`  bare WebSocket, parse only:     max ${fmt(bare.max)}, p99 ${fmt(bare.p99)}, gaps over 50 ms: ${bare.over50}`);
  console.log(`  ratio of longest tasks: ${(app1.max / bare.max).toFixed(2)}`);

  // 2. Spawn to the agent's first byte, against pty_write of the same text.
  await openPalette(browser, 'add cli worker', 'hive.add-cli-worker');
  await browser.keys(['Enter']);
  await testId(browser, 'add-worker-dialog').waitForDisplayed({ timeout: 10000 });
  await browser.waitUntil(async () => (await testId(browser, 'cli-card-claude').getAttribute('data-status')) === 'installed', { timeout: 20000 });
  await testId(browser, 'cli-card-claude').click();
  await testId(browser, 'add-worker-dialog').$('button=Spawn').click();
  const marks = path.join(home.root, 'first-bytes');
  const agent = await browser.waitUntil(
    async () => {
      for (const t of await browser.execute((id) => window.__quellornTerminals.list().filter((x) => x.hiveId === id), HIVE)) {
        if ((await browser.execute((p) => window.__quellornTerminals.text(p), t.ptyId))?.includes('bench agent ready')) return t;
      }
      return false;
    },
    { timeout: 20000, timeoutMsg: 'the bench agent never started' },
  );
  const markCount = () => (existsSync(marks) ? readFileSync(marks, 'utf8').trim().split('\n').length : 0);
  const lastMark = () => Number(BigInt(readFileSync(marks, 'utf8').trim().split('\n').at(-1)) / 1000n) / 1000;
  const waitFor = async (check, what) => {
    const until = Date.now() + 30000;
    while (!check()) {
      if (Date.now() > until) throw new Error(what);
      await new Promise((r) => setTimeout(r, 20));
    }
  };

  const spawnTimes = [];
  for (let i = 1; i <= SPAWNS; i++) {
    const before = markCount();
    const reported = reports.length;
    const sentAt = Date.now();
    service.queenSocket.broadcast(user.id, HIVE, {
      type: 'queen.execution.worker_spawn', ...stamp(), plan_id: PLAN, task_id: `T${i}`,
      assignment: { task_id: `T${i}`, worker_id: randomUUID(), cli: 'claude-code', model: 'm', working_dir: '.', status: 'spawning' },
      prompt: `Benchmark task ${i}`, timeout_ms: 60000,
    });
    await waitFor(() => markCount() > before, `spawn ${i} never reached the agent`);
    spawnTimes.push(lastMark() - sentAt);
    await waitFor(() => reports.length > reported, `spawn ${i} was never reported`);
  }

  const bareTimes = [];
  const line = 'Your task is described in the file .quellorn/tasks/T1.md (relative to your current working directory).\r';
  for (let i = 0; i < SPAWNS; i++) {
    const before = markCount();
    const sentAt = await browser.execute((ptyId, text) => {
      const at = Date.now();
      void window.__quellornTest.invoke('pty_write', { id: ptyId, data: Array.from(new TextEncoder().encode(text)) });
      return at;
    }, agent.ptyId, line);
    await waitFor(() => markCount() > before, `write ${i} never reached the agent`);
    bareTimes.push(lastMark() - sentAt);
    await new Promise((r) => setTimeout(r, 100));
  }
  console.log(`spawn event to the agent's first byte, median of ${SPAWNS}: ${fmt(median(spawnTimes))}`);
  console.log(`pty_write from the page to the agent's first byte, median of ${SPAWNS}: ${fmt(median(bareTimes))}`);
  console.log(`  ratio: ${(median(spawnTimes) / median(bareTimes)).toFixed(2)}`);
} finally {
  await app?.close();
  await secrets.stop();
  await service.close();
  rmSync(dataDir, { recursive: true, force: true });
}
