// The page's lasting state survives a restart of the real program, and a clean
// exit leaves the database's write-ahead log empty.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import path from 'node:path';
import { startApp, makeHome } from '../lib/app.js';

test('a key-value pair and an editor state read back after a restart', async () => {
  const home = makeHome();
  const first = await startApp({ home });
  try {
    assert.deepEqual(await first.invoke('app_kv_set', { key: 'current_hive_id', value: 'hive-42' }), { ok: true, value: null });
    const state = { hive_id: 'hive-42', file_path: 'src/main.rs', cursor_head: 120, cursor_anchor: 100, scroll_top: 3400 };
    assert.equal((await first.invoke('editor_state_upsert', { input: state })).ok, true);
  } finally {
    await first.close({ keepHome: true });
  }

  const wal = path.join(home.env.XDG_DATA_HOME, 'quellorn', 'quellorn.db-wal');
  let walSize = 0;
  try { walSize = statSync(wal).size; } catch { /* no log at all is empty too */ }
  assert.equal(walSize, 0, 'the exit checkpoint truncates the write-ahead log');

  const second = await startApp({ home });
  try {
    assert.deepEqual(await second.invoke('app_kv_get', { key: 'current_hive_id' }), { ok: true, value: 'hive-42' });
    const read = await second.invoke('editor_state_get', { hiveId: 'hive-42', filePath: 'src/main.rs' });
    assert.equal(read.ok, true);
    assert.equal(read.value.cursor_head, 120);
    assert.equal(read.value.cursor_anchor, 100);
    assert.equal(read.value.scroll_top, 3400);
  } finally {
    await second.close();
  }
});
