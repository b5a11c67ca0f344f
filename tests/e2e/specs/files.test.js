// The file service in the real program: the page registers a folder as a hive
// root, watches it, saves, reads back, renames and deletes a file, and hears of
// each change through "fs:change".
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync, existsSync, realpathSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startApp, collectEvents } from '../lib/app.js';

let app;
let root;
before(async () => {
  app = await startApp();
  // Inside the private home, so a deleted file goes to its trash.
  root = path.join(app.home.root, 'project');
  mkdirSync(root);
  root = realpathSync(root);
});
after(async () => {
  await app?.close();
});

// Waits until the collected changes hold `wanted` (objects compared whole).
async function waitForChanges(events, wanted) {
  const holds = (seen) => wanted.every((w) => seen.some((e) => e.handle === w.handle && e.path === w.path && e.kind === w.kind));
  await app.browser.waitUntil(async () => holds(await events.read()), {
    timeout: 10000,
    timeoutMsg: `missing changes ${JSON.stringify(wanted)}`,
  });
}

test('the page works on files inside its hive root and sees every change', async () => {
  assert.deepEqual(await app.invoke('fs_register_hive_root', { hiveId: 'hive-1', root }), { ok: true, value: root });
  const events = await collectEvents(app.browser, 'fs:change');
  assert.deepEqual(await app.invoke('fs_watch', { handle: 'file-tree:hive-1', path: root }), { ok: true, value: null });

  const file = path.join(root, 'notes.md');
  assert.deepEqual(await app.invoke('fs_write_file', { path: file, content: '# Notes\r\nfirst line\n' }), { ok: true, value: null });
  assert.deepEqual(await app.invoke('fs_read_file', { path: file }), { ok: true, value: '# Notes\r\nfirst line\n' });
  assert.equal(readFileSync(file, 'utf8'), '# Notes\r\nfirst line\n');
  await waitForChanges(events, [{ handle: 'file-tree:hive-1', path: file, kind: 'rename' }]);

  const renamed = path.join(root, 'renamed.md');
  assert.deepEqual(await app.invoke('fs_rename', { from: file, to: renamed }), { ok: true, value: null });
  await waitForChanges(events, [
    { handle: 'file-tree:hive-1', path: file, kind: 'rename' },
    { handle: 'file-tree:hive-1', path: renamed, kind: 'rename' },
  ]);
  const listing = await app.invoke('fs_read_dir', { path: root });
  assert.deepEqual(listing.value.map((e) => [e.name, e.kind, e.size]), [['renamed.md', 'file', 20]]);

  assert.deepEqual(await app.invoke('fs_delete', { path: renamed }), { ok: true, value: null });
  await waitForChanges(events, [{ handle: 'file-tree:hive-1', path: renamed, kind: 'rename' }]);
  assert.equal(existsSync(renamed), false);
  const trash = path.join(app.home.env.XDG_DATA_HOME, 'Trash');
  assert.deepEqual(readdirSync(path.join(trash, 'files')), ['renamed.md']);
  assert.match(readFileSync(path.join(trash, 'info', 'renamed.md.trashinfo'), 'utf8'), /^\[Trash Info\]\nPath=.*\/project\/renamed\.md\nDeletionDate=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\n$/);

  // A change made outside the program reaches the page too.
  writeFileSync(path.join(root, 'external.txt'), 'from an agent');
  await waitForChanges(events, [{ handle: 'file-tree:hive-1', path: path.join(root, 'external.txt'), kind: 'create' }]);

  assert.deepEqual(await app.invoke('fs_unwatch', { handle: 'file-tree:hive-1' }), { ok: true, value: true });
  await app.screenshot('files-after-changes');
});

test('paths outside the hive roots are refused with the sandbox codes', async () => {
  assert.deepEqual(await app.invoke('fs_read_file', { path: '/etc/passwd' }), { ok: false, failure: { code: 'path_escape' } });
  assert.deepEqual(await app.invoke('fs_read_file', { path: path.join(root, '..', 'secret') }), {
    ok: false,
    failure: { code: 'path_escape' },
  });
  assert.deepEqual(await app.invoke('fs_read_file', { path: ' ' }), { ok: false, failure: { code: 'empty_path' } });
  assert.deepEqual(await app.invoke('fs_register_hive_root', { hiveId: 'x', root: '/' }), {
    ok: false,
    failure: { code: 'io', message: 'the file system root cannot be a hive root' },
  });
});

test('folder validation and snapshots answer as the page expects', async () => {
  writeFileSync(path.join(root, 'a.txt'), 'alpha');
  const validation = await app.invoke('folder_validate', { path: `  ${root}/ ` });
  assert.deepEqual(validation, { ok: true, value: { status: 'ok', canonical_path: root, basename: 'project' } });
  const snapshot = await app.invoke('fs_snapshot_dir', { root });
  assert.equal(snapshot.ok, true);
  assert.deepEqual(snapshot.value.entries.find((e) => e.path === 'a.txt'), { path: 'a.txt', content: 'alpha', size: 5, truncated: false });
});

test('a rename onto a file keeps the replaced one in the trash, and the longest names save', async () => {
  const draft = path.join(root, 'draft.md');
  const published = path.join(root, 'published.md');
  writeFileSync(draft, 'new text');
  writeFileSync(published, 'old text');
  assert.deepEqual(await app.invoke('fs_rename', { from: draft, to: published }), { ok: true, value: null });
  assert.equal(readFileSync(published, 'utf8'), 'new text');
  const trash = path.join(app.home.env.XDG_DATA_HOME, 'Trash');
  assert.equal(readFileSync(path.join(trash, 'files', 'published.md'), 'utf8'), 'old text');

  const longest = path.join(root, `${'n'.repeat(252)}.md`);
  assert.deepEqual(await app.invoke('fs_write_file', { path: longest, content: 'saved' }), { ok: true, value: null });
  assert.deepEqual(await app.invoke('fs_read_file', { path: longest }), { ok: true, value: 'saved' });
});
