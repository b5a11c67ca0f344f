// A terminal session the page does not pace: a child printing without end keeps
// the program's memory bounded and the program answering, and SIGTERM ends the
// program and the session's processes with it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { programPath, programPids, startApp, waitForProgramExit } from '../lib/app.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const residentKib = (pid) => Number(/VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
const bytesWritten = (pid) => Number(/wchar: (\d+)/.exec(readFileSync(`/proc/${pid}/io`, 'utf8'))[1]);
const alive = (pid) => {
  try {
    return !/\) Z /.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
};

// How much the child prints while the program's memory is watched: many times
// what the program may hold for a session.
const FLOOD_BYTES = 2 ** 30;
const MEMORY_ALLOWANCE_KIB = 400 * 1024;

test('a session without flow control printing without end leaves the program bounded, and SIGTERM ends both', async () => {
  const app = await startApp();
  let failed = true;
  try {
    const hive = path.join(app.home.root, 'hive');
    mkdirSync(hive);
    assert.equal((await app.invoke('fs_register_hive_root', { hiveId: 'hive-1', root: hive })).ok, true);
    const program = programPids(app.home).find((pid) =>
      readFileSync(`/proc/${pid}/cmdline`, 'utf8').startsWith(programPath),
    );
    assert.ok(program, 'the program is running');
    const before = residentKib(program);

    const spawned = await app.invoke('pty_spawn', {
      opts: {
        hive_id: 'hive-1',
        cmd: '/bin/sh',
        args: ['-c', 'stty raw -echo; echo $$ > flood.pid; exec yes "$(printf %0200d 0)"'],
        cwd: hive,
        cols: 80,
        rows: 24,
        flow_control: false,
      },
    });
    assert.equal(spawned.ok, true, JSON.stringify(spawned));
    const id = spawned.value;
    // The page hears the output and only counts it.
    await app.browser.execute(async (name) => {
      window.__heard = 0;
      await window.__QUELLORN__.listen(name, (e) => (window.__heard += e.payload.length));
    }, `pty:data:${id}`);
    const pidFile = path.join(hive, 'flood.pid');
    while (!existsSync(pidFile) || readFileSync(pidFile, 'utf8').trim() === '') await sleep(50);
    const child = Number(readFileSync(pidFile, 'utf8'));

    // Stops early once the program has grown past the allowance: it would only grow on.
    let most = before;
    while (bytesWritten(child) < FLOOD_BYTES && most - before < MEMORY_ALLOWANCE_KIB) {
      most = Math.max(most, residentKib(program));
      await sleep(100);
    }
    most = Math.max(most, residentKib(program));
    assert.ok(most - before < MEMORY_ALLOWANCE_KIB, `the program grew by ${most - before} KiB`);
    // It still answers, and the page goes on hearing the session: what reached
    // the page makes room for more.
    assert.equal((await app.invoke('ping')).value?.ok, true);
    const heard = await app.browser.execute(() => window.__heard);
    await app.browser.waitUntil(async () => (await app.browser.execute(() => window.__heard)) > heard + 4 * 2 ** 20, {
      timeout: 60000,
      timeoutMsg: 'the page stopped hearing the session',
    });
    await app.screenshot('terminal-flood');

    process.kill(program, 'SIGTERM');
    await waitForProgramExit(app.home, 30000);
    assert.equal(alive(child), false, 'the session outlived the program');
    failed = false;
  } finally {
    // The driver has lost the program it drove, as the test asked; a failure
    // above is the one to report.
    await app.close().catch((error) => {
      if (!failed) throw error;
    });
  }
});
