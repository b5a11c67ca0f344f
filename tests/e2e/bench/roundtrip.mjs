// Benchmarks of the real program in its window (run under a virtual display):
//  - page -> backend -> page round trip of "ping": median and 99th percentile of 1,000 calls;
//  - time from the process start to the page's first answered command.
// Usage: QUELLORN_BIN=build/bin/quellorn xvfb-run -a -s "-screen 0 1920x1080x24" node bench/roundtrip.mjs
import { readFileSync, readdirSync } from 'node:fs';
import { startApp } from '../lib/app.js';

const CALLS = 1000;

// Start time of our program's process, from /proc, in milliseconds since the epoch.
function programStartEpochMs() {
  const ticksPerSecond = 100;  // USER_HZ on Linux
  const bootEpochSec = Number(/btime (\d+)/.exec(readFileSync('/proc/stat', 'utf8'))[1]);
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    let cmdline;
    try { cmdline = readFileSync(`/proc/${pid}/cmdline`, 'utf8'); } catch { continue; }
    if (!cmdline.startsWith(process.env.QUELLORN_BIN) || !cmdline.includes('--automation')) continue;
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return bootEpochSec * 1000 + (Number(fields[19]) / ticksPerSecond) * 1000;
  }
  throw new Error('program process not found');
}

const app = await startApp();
try {
  // The first command the page gets answered: the harness waits for the bridge, then asks.
  const firstAnsweredAt = await app.browser.execute(() =>
    window.__QUELLORN__.invoke('ping').then(() => performance.timeOrigin + performance.now()));
  const startedAt = programStartEpochMs();

  const samples = await app.browser.execute(async (n) => {
    const times = [];
    const start = performance.now();
    for (let i = 0; i < n; i++) {
      const t0 = performance.now();
      await window.__QUELLORN__.invoke('ping');
      times.push(performance.now() - t0);
    }
    return { times, total: performance.now() - start };
  }, CALLS);
  const mean = samples.total / CALLS;
  samples.times.sort((a, b) => a - b);
  const pick = (q) => samples.times[Math.min(samples.times.length - 1, Math.floor(q * samples.times.length))];
  // The page's clock is coarsened to whole milliseconds, so the mean over all calls
  // is the finer figure; median and p99 are reported at the clock's resolution.
  console.log(`ping round trip through the webview over ${CALLS} calls: mean ${mean.toFixed(3)} ms, median ${pick(0.5)} ms, p99 ${pick(0.99)} ms`);
  console.log(`process start to first answered command: ${(firstAnsweredAt - startedAt).toFixed(0)} ms (includes the WebDriver session set-up; /proc start time has 10 ms resolution)`);
} finally {
  await app.close();
}
