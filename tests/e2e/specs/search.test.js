// Text search in the real program: the page starts a search in a hive and
// receives its hits and then one done event; a search can be cancelled and still
// ends with its one done event; a folder outside the hive roots is refused.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, realpathSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startApp, collectEvents } from '../lib/app.js';

let app;
let root;
before(async () => {
  app = await startApp();
  root = path.join(app.home.root, 'project');
  mkdirSync(path.join(root, 'src'), { recursive: true });
  mkdirSync(path.join(root, 'notes'), { recursive: true });
  root = realpathSync(root);
  writeFileSync(path.join(root, 'src', 'hive.ts'), 'export const x = 1;\nconst needle = "🐝";\n');
  writeFileSync(path.join(root, 'notes', 'café.md'), 'un café, une needle\n');
  writeFileSync(path.join(root, 'notes', 'other.md'), 'nothing to find\n');
  assert.deepEqual(await app.invoke('fs_register_hive_root', { hiveId: 'hive-1', root }), { ok: true, value: root });
});
after(async () => {
  await app?.close();
});

// The events of one search, collected from before it starts.
async function watchSearch(id) {
  return {
    hits: await collectEvents(app.browser, `rg:hit:${id}`),
    done: await collectEvents(app.browser, `rg:done:${id}`),
    fallback: await collectEvents(app.browser, `rg:fallback:${id}`),
  };
}

test('a search sends its hits as they are found, then one done event', async () => {
  const id = '3f0c9a5e-8d1b-4c2e-9f3a-5b6c7d8e9f00';
  const events = await watchSearch(id);
  const answer = await app.invoke('rg_search', { opts: { searchId: id, pattern: 'needle', root, contextBefore: 1 } });
  assert.deepEqual(answer, { ok: true, value: { searchId: id } });
  await events.done.waitFor(1);

  const hits = (await events.hits.read()).sort((a, b) => a.file.localeCompare(b.file));
  assert.deepEqual(hits, [
    { file: 'notes/café.md', line: 1, column: 14, text: 'un café, une needle', matches: [{ start: 13, end: 19 }], contextBefore: [], contextAfter: [] },
    { file: 'src/hive.ts', line: 2, column: 7, text: 'const needle = "🐝";', matches: [{ start: 6, end: 12 }], contextBefore: ['export const x = 1;'], contextAfter: [] },
  ]);
  const [done, ...more] = await events.done.read();
  assert.deepEqual(more, []);
  assert.ok(Number.isInteger(done.durationMs) && done.durationMs >= 0);
  assert.deepEqual({ ...done, durationMs: 0 }, { searchId: id, totalHits: 2, durationMs: 0, truncated: false, fallbackUsed: false });
  assert.deepEqual(await events.fallback.read(), []);
  await app.screenshot('search');
});

test('a cancelled search answers true once and still ends with one done event', async () => {
  // ripgrep opens the fifo and waits there for a writer that never comes.
  const fifo = path.join(root, 'waiting');
  execFileSync('mkfifo', [fifo]);
  const id = 'cancel-me';
  const events = await watchSearch(id);
  assert.deepEqual(await app.invoke('rg_search', { opts: { searchId: id, pattern: 'x', root: fifo } }), {
    ok: true,
    value: { searchId: id },
  });
  assert.deepEqual(await app.invoke('rg_cancel', { searchId: id }), { ok: true, value: true });
  await events.done.waitFor(1);
  const [done, ...more] = await events.done.read();
  assert.deepEqual(more, []);
  assert.deepEqual({ ...done, durationMs: 0 }, { searchId: id, totalHits: 0, durationMs: 0, truncated: false, fallbackUsed: false });
  assert.deepEqual(await app.invoke('rg_cancel', { searchId: id }), { ok: true, value: false });
});

test('a search outside the hive roots, or under an id that cannot name events, is refused', async () => {
  const outside = await watchSearch('outside');
  assert.deepEqual(await app.invoke('rg_search', { opts: { searchId: 'outside', pattern: 'root', root: '/etc' } }), {
    ok: false,
    failure: { code: 'sandbox', message: 'path escapes hive root' },
  });
  const badId = await app.invoke('rg_search', { opts: { searchId: 'two words', pattern: 'x', root } });
  assert.equal(badId.ok, false);
  assert.match(badId.failure, /^invalid args `opts` for command `rg_search`: /);

  // A search that runs afterwards ends; by then the refused one would have spoken.
  const later = await watchSearch('later');
  await app.invoke('rg_search', { opts: { searchId: 'later', pattern: 'nothing', root } });
  await later.done.waitFor(1);
  assert.deepEqual([await outside.hits.read(), await outside.done.read(), await outside.fallback.read()], [[], [], []]);
});
