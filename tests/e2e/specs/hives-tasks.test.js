// The hive and the task board the page builds survive a restart of the real
// program, and so do an attachment and the session token.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, statSync } from 'node:fs';
import { startApp, makeHome } from '../lib/app.js';
import { must } from '../lib/page.js';
import { startSecretService } from '../lib/secrets.js';

// The board as the page shows it: each column's titles in position order.
function board(tasks) {
  const columns = {};
  for (const task of tasks) (columns[task.status] ??= []).push(task.title);
  return columns;
}

test('a hive and its reordered board read back after a restart', async () => {
  const home = makeHome();
  const first = await startApp({ home });
  let hive;
  let before;
  try {
    hive = await must(first, 'hive_create', { input: { name: '  Apollo ', path: home.root, color: 'jade' } });
    assert.equal(hive.name, 'Apollo');
    const created = [];
    for (const title of ['Write the plan', 'Build it', 'Ship it']) {
      created.push(await must(first, 'tasks_create', { input: { title, hive_id: hive.id } }));
    }
    assert.deepEqual(created.map((t) => t.position), [1024, 2048, 3072]);

    // Drag "Ship it" to the top of the backlog, then "Build it" into the active column.
    await must(first, 'tasks_reorder', { input: { task_id: created[2].id, new_status: 'backlog', new_position: 512 } });
    const moved = await must(first, 'tasks_reorder', {
      input: { task_id: created[1].id, new_status: 'active', new_position: 1024 },
    });
    assert.equal(typeof moved.started_at, 'number');
    await must(first, 'tasks_update', {
      input: { id: created[0].id, acceptance_criteria: [{ text: 'reviewed', done: true }], tags: ['docs'] },
    });
    await must(first, 'hive_link_task', { hiveId: hive.id, taskId: created[1].id });

    // A second hive, archived: it leaves the list but can still be read.
    const zeus = await must(first, 'hive_create', { input: { id: 'zeus', name: 'Zeus', path: home.root, color: '#a1B2c3' } });
    assert.equal(await must(first, 'hive_archive', { id: zeus.id }), null);
    assert.deepEqual(await first.invoke('hive_archive', { id: zeus.id }), {
      ok: false,
      failure: { kind: 'not_found', message: 'hive zeus' },
    });

    before = await must(first, 'tasks_list', { hiveId: hive.id });
    assert.deepEqual(board(before), { active: ['Build it'], backlog: ['Ship it', 'Write the plan'] });
  } finally {
    await first.close({ keepHome: true });
  }

  const second = await startApp({ home });
  try {
    const hives = await must(second, 'hive_list');
    assert.deepEqual(hives.map((h) => [h.id, h.name, h.current_task_id]), [[hive.id, 'Apollo', before[0].id]]);
    assert.equal(typeof (await must(second, 'hive_get', { id: 'zeus' })).archived_at, 'number');
    const after = await must(second, 'tasks_list', { hiveId: hive.id });
    assert.deepEqual(after, before);
    const plan = after.find((t) => t.title === 'Write the plan');
    assert.deepEqual(plan.acceptance_criteria, [{ text: 'reviewed', done: true }]);
    assert.deepEqual(plan.tags, ['docs']);
    assert.deepEqual(await must(second, 'task_start_working', { taskId: plan.id }), { kind: 'resume_hive', hive_id: hive.id });
  } finally {
    await second.close();
  }
});

test('an attachment and the session token are still there after a restart', async () => {
  const home = makeHome();
  const keyring = await startSecretService(home);
  try {
    const first = await startApp({ home, secretService: keyring });
    let attachment;
    try {
      const task = await must(first, 'tasks_create', { input: { title: 'With a file' } });
      attachment = await must(first, 'task_attachments_upload', {
        input: { task_id: task.id, filename: '../notes.txt', mime_type: 'text/plain', data_base64: 'aGVsbG8gd29ybGQ=' },
      });
      assert.equal(attachment.filename, '..notes.txt');
      assert.equal(await must(first, 'auth_token_set', { token: 'session-token-value ' }), null);
    } finally {
      await first.close({ keepHome: true });
    }

    assert.ok(attachment.local_path.startsWith(`${home.env.XDG_DATA_HOME}/quellorn/attachments/`));
    assert.equal(readFileSync(attachment.local_path, 'utf8'), 'hello world');
    assert.equal(statSync(attachment.local_path).mode & 0o777, 0o600);

    const second = await startApp({ home, secretService: keyring });
    try {
      assert.deepEqual(await must(second, 'task_attachments_list', { taskId: attachment.task_id }), [attachment]);
      assert.equal(await must(second, 'auth_token_get'), 'session-token-value ');
      assert.equal(await must(second, 'auth_token_clear'), null);
      assert.equal(await must(second, 'auth_token_get'), null);
    } finally {
      await second.close();
    }
  } finally {
    await keyring.stop();
    home.remove();
  }
});
