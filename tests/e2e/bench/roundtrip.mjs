// Benchmarks of the real program in its window (run under a virtual display):
//  - page -> backend -> page round trip of "ping" beside its floor, measured in the same
//    run: a call that the bridge's message handler answers at once, with no routing and
//    no dispatch (the program answers it only under automation). The two alternate in
//    blocks, so a change of the machine's load falls on both;
//  - time from the process start to the first screen drawn (the page's first contentful
//    paint) and to the page's first answered command.
// Usage: QUELLORN_BIN=build/bin/quellorn xvfb-run -a -s "-screen 0 1920x1080x24" node bench/roundtrip.mjs [rounds]
import { readFileSync, readdirSync } from 'node:fs';
import { startApp } from '../lib/app.js';

const ROUNDS = Number(process.argv[2] ?? 200);
const BLOCK = 10;  // calls per timed block: the page's clock is too coarse for one call
const PROBE = '__bridge_probe';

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
  const startedAt = programStartEpochMs();
  // The first command the page gets answered: the harness waits for the bridge, then asks.
  const firstAnsweredAt = await app.browser.execute(() =>
    window.__QUELLORN__.invoke('ping').then(() => performance.timeOrigin + performance.now()));
  // The paint entries are only handed to an observer that asks for the buffered ones.
  const firstPaintAt = await app.browser.execute(() => new Promise((resolve) => {
    const settle = (entries) => {
      const paint = entries.find((e) => e.name === 'first-contentful-paint') ?? entries.find((e) => e.name === 'first-paint');
      resolve(paint ? performance.timeOrigin + paint.startTime : null);
    };
    const observer = new PerformanceObserver((list) => { observer.disconnect(); settle(list.getEntries()); });
    observer.observe({ type: 'paint', buffered: true });
    setTimeout(() => { observer.disconnect(); settle(performance.getEntriesByType('paint')); }, 2000);
  }));
  const probe = await app.invoke(PROBE);
  if (!probe.ok) throw new Error(`the bridge does not answer its probe: ${JSON.stringify(probe)}`);

  const samples = await app.browser.execute(async (rounds, block, probeName) => {
    const out = { ping: { blocks: [], calls: [] }, floor: { blocks: [], calls: [] } };
    const run = async (name, into) => {
      const start = performance.now();
      for (let i = 0; i < block; i++) {
        const t0 = performance.now();
        await window.__QUELLORN__.invoke(name);
        into.calls.push(performance.now() - t0);
      }
      into.blocks.push((performance.now() - start) / block);
    };
    for (let r = 0; r < rounds; r++) {
      // Alternate which goes first, so neither always follows the other.
      if (r % 2 === 0) { await run(probeName, out.floor); await run('ping', out.ping); }
      else { await run('ping', out.ping); await run(probeName, out.floor); }
    }
    return out;
  }, ROUNDS, BLOCK, PROBE);

  const quantile = (values, q) => {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  };
  const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
  const describe = (s) =>
    `median ${quantile(s.blocks, 0.5).toFixed(3)} ms, mean ${mean(s.blocks).toFixed(3)} ms, ` +
    `p99 ${quantile(s.calls, 0.99).toFixed(0)} ms, max ${quantile(s.calls, 1).toFixed(0)} ms`;
  const calls = ROUNDS * BLOCK;
  console.log(`load average: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
  console.log(`ping through the dispatcher, ${calls} calls: ${describe(samples.ping)}`);
  console.log(`floor (answered in the message handler), ${calls} calls: ${describe(samples.floor)}`);
  console.log(`ratio ping / floor: median ${(quantile(samples.ping.blocks, 0.5) / quantile(samples.floor.blocks, 0.5)).toFixed(2)}, ` +
    `mean ${(mean(samples.ping.blocks) / mean(samples.floor.blocks)).toFixed(2)}`);
  console.log('(medians and means are of blocks of ' + BLOCK + ' calls; p99 and max are of single calls, at the page clock\'s whole milliseconds)');
  console.log(`process start to first screen drawn: ${firstPaintAt === null ? 'not reported by the page' : `${(firstPaintAt - startedAt).toFixed(0)} ms`}`);
  console.log(`process start to first answered command: ${(firstAnsweredAt - startedAt).toFixed(0)} ms (includes the WebDriver session set-up; /proc start time has 10 ms resolution)`);
} finally {
  await app.close();
}
