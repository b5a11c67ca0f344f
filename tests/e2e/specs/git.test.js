// Source control in the real program: the page registers a repository as a hive
// root, sees a changed file in the status, stages it, commits it, and finds the
// commit at the top of the history; the git command line confirms it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, realpathSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startApp } from '../lib/app.js';

let app;
let root;

// The git command line as a fixture tool, blind to the machine's configuration.
function git(args) {
  return execFileSync('git', args, {
    cwd: root,
    encoding: 'utf8',
    env: { ...process.env, HOME: app.home.root, GIT_CONFIG_GLOBAL: '/dev/null', GIT_CONFIG_NOSYSTEM: '1' },
  });
}

before(async () => {
  app = await startApp();
  root = path.join(app.home.root, 'project');
  mkdirSync(root);
  root = realpathSync(root);
  git(['init', '-q', '-b', 'main']);
  git(['config', 'user.name', 'Page Tester']);
  git(['config', 'user.email', 'page@example.test']);
  writeFileSync(path.join(root, 'README.md'), '# Project\n');
  git(['add', 'README.md']);
  git(['commit', '-q', '-m', 'first commit']);
});
after(async () => {
  await app?.close();
});

test('the page stages a changed file, commits it, and the history shows it', async () => {
  assert.deepEqual(await app.invoke('fs_register_hive_root', { hiveId: 'hive-git', root }), { ok: true, value: root });
  assert.deepEqual(await app.invoke('git_is_repo', { root }), { ok: true, value: true });
  assert.deepEqual(await app.invoke('git_branch_current', { root }), { ok: true, value: 'main' });

  writeFileSync(path.join(root, 'README.md'), '# Project\n\nChanged from the page.\n');
  assert.deepEqual(await app.invoke('git_status', { root }), {
    ok: true,
    value: { changes: [{ path: 'README.md', status: 'modified' }], staged: [], untracked: [] },
  });
  const diff = await app.invoke('git_diff', { root, opts: {} });
  assert.deepEqual(
    diff.value.files[0].hunks[0].lines.filter((l) => l.kind !== 'ctx'),
    [
      { kind: 'add', content: '\n' },
      { kind: 'add', content: 'Changed from the page.\n' },
    ],
  );

  assert.deepEqual(await app.invoke('git_stage', { root, paths: ['README.md'] }), { ok: true, value: null });
  assert.deepEqual(await app.invoke('git_status', { root }), {
    ok: true,
    value: { changes: [], staged: [{ path: 'README.md', status: 'modified' }], untracked: [] },
  });

  const committed = await app.invoke('git_commit', { root, message: 'Describe the change', signoff: true });
  assert.equal(committed.ok, true, JSON.stringify(committed));
  assert.match(committed.value, /^[0-9a-f]{40}$/);

  const log = await app.invoke('git_log', { root, opts: { limit: 5 } });
  assert.equal(log.ok, true, JSON.stringify(log));
  assert.deepEqual(
    log.value.map((c) => [c.oid, c.summary, c.author.name]),
    [
      [committed.value, 'Describe the change', 'Page Tester'],
      [log.value[1].oid, 'first commit', 'Page Tester'],
    ],
  );
  assert.deepEqual(log.value[0].parents, [log.value[1].oid]);
  assert.deepEqual(await app.invoke('git_status', { root }), { ok: true, value: { changes: [], staged: [], untracked: [] } });

  assert.equal(git(['rev-parse', 'HEAD']).trim(), committed.value);
  assert.equal(git(['log', '-1', '--format=%B']), 'Describe the change\n\nSigned-off-by: Page Tester <page@example.test>\n\n');
  await app.screenshot('git-after-commit');
});

test('git commands refuse what lies outside the hive roots', async () => {
  assert.deepEqual(await app.invoke('git_status', { root: '/etc' }), { ok: false, failure: { code: 'path_escape' } });
  assert.deepEqual(await app.invoke('git_is_repo', { root: '/etc' }), { ok: true, value: false });
  assert.deepEqual(await app.invoke('git_checkout_path', { root, paths: [''] }), {
    ok: false,
    failure: { code: 'invalid_argument', message: 'empty path' },
  });
  assert.deepEqual(await app.invoke('git_push', { root, opts: {} }), { ok: false, failure: { code: 'not_implemented' } });
});
