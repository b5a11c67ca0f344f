// A terminal in the real program: the page registers a hive folder, starts a
// shell there, types a command and reads its output from the events.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startApp, collectEvents } from '../lib/app.js';

const bytes = (text) => Array.from(new TextEncoder().encode(text));

test('a shell in a hive folder runs what the page types and its output comes back as events', async () => {
  const app = await startApp();
  try {
    const hive = path.join(app.home.root, 'hive');
    mkdirSync(hive);
    writeFileSync(path.join(hive, 'greeting.txt'), 'hello from the hive ✓\n');
    const root = await app.invoke('fs_register_hive_root', { hiveId: 'hive-1', root: hive });
    assert.equal(root.ok, true, JSON.stringify(root));

    const spawned = await app.invoke('pty_spawn', {
      opts: { hive_id: 'hive-1', cmd: '/bin/sh', args: [], cwd: hive, cols: 80, rows: 24 },
    });
    assert.equal(spawned.ok, true, JSON.stringify(spawned));
    const id = spawned.value;
    assert.match(id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);

    const data = await collectEvents(app.browser, `pty:data:${id}`);
    const exit = await collectEvents(app.browser, `pty:exit:${id}`);
    assert.deepEqual(await app.invoke('pty_write', { id, data: bytes('cat greeting.txt; echo "sum=$((40+2))"\r') }), {
      ok: true,
      value: null,
    });
    await app.browser.waitUntil(async () => (await data.read()).join('').includes('sum=42'), {
      timeout: 10000,
      timeoutMsg: 'the command output never arrived',
    });
    const output = (await data.read()).join('');
    assert.ok(output.includes('hello from the hive ✓'), output);

    const stats = await app.invoke('read_pty_pool_stats');
    assert.deepEqual(stats, { ok: true, value: { count: 1, limit: 64, per_hive: { 'hive-1': 1 } } });
    await app.screenshot('terminal-session');

    assert.deepEqual(await app.invoke('pty_kill', { id }), { ok: true, value: null });
    await exit.waitFor(1);
    assert.deepEqual((await exit.read())[0], { code: null, signal: 'SIGHUP' });

    const outside = await app.invoke('pty_spawn', {
      opts: { hive_id: 'hive-1', cmd: '/bin/sh', args: [], cwd: app.home.root, cols: 80, rows: 24 },
    });
    assert.deepEqual(outside, {
      ok: false,
      failure: { kind: 'cwd_outside_hive_root', message: 'cwd is outside every registered Hive root' },
    });
  } finally {
    await app.close();
  }
});

test('the page lists the shells and the agent-CLI registry', async () => {
  const app = await startApp();
  try {
    const shells = await app.invoke('detect_shells');
    assert.equal(shells.ok, true);
    assert.equal(shells.value[0].is_default, true);
    const registry = await app.invoke('cli_registry_get', { id: null });
    assert.equal(registry.ok, true);
    assert.deepEqual(
      registry.value.entries.map((e) => e.id),
      ['claude', 'codex', 'opencode', 'aider', 'cline', 'goose', 'cursor'],
    );
    assert.deepEqual(await app.invoke('cli_registry_get', { id: 'Claude' }), { ok: false, failure: "cli id 'Claude' not found" });
  } finally {
    await app.close();
  }
});
