// The planner: planning rules, the plan's event stream, the socket's events, a worker's
// reports with its uploaded diff, reviews, costs, and the settings and mailbox endpoints.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { planTasks, requestItems } from '../src/planner/planning.js';
import { droneIssues } from '../src/planner/review.js';
import { APP_ORIGIN, call, postForm, signUp, startService } from './helpers.js';
import { connectSocket } from './ws-client.js';

const HIVE = '0b7e5e43-9d7b-4c1e-8f2a-3c4d5e6f7a81';
const Q = '/v1/queen';

/** The plan's stream until it ends: [{id, event}]. */
async function readStream(base, token, planId, lastEventId) {
  const headers = { Authorization: `Bearer ${token}`, Accept: 'text/event-stream' };
  if (lastEventId !== undefined) headers['Last-Event-ID'] = lastEventId;
  const response = await fetch(`${base}${Q}/plans/${planId}/stream`, { headers });
  assert.equal(response.status, 200);
  assert.match(response.headers.get('content-type'), /^text\/event-stream/);
  const text = await response.text();
  return text
    .split('\n\n')
    .filter((block) => block.includes('data: '))
    .map((block) => ({ id: /^id: (.*)$/m.exec(block)[1], event: JSON.parse(/^data: (.*)$/m.exec(block)[1]) }));
}

async function fundWallet(base, token) {
  const topup = await call(base, 'POST', '/v1/billing/honey-topup', { token, body: { amount_usd: 10 } });
  assert.equal(topup.status, 200);
  const { pathname } = new URL(topup.json.url);
  assert.equal((await postForm(base, pathname, {})).status, 200);
}

describe('planning rules', () => {
  const cases = [
    ['a list becomes one task per item', '- Add a login page\n- Then write tests for it\n1. Update the README', [
      ['T1', [], 'frontend'],
      ['T2', ['T1'], 'test'],
      ['T3', [], 'docs'],
    ]],
    ['sentences become tasks; "after" depends on the previous one', 'Create the schema. After that, fill it from seed.sql! Deploy it.', [
      ['T1', [], 'db'],
      ['T2', ['T1'], 'db'],
      ['T3', [], 'devops'],
    ]],
  ];
  for (const [name, request, expected] of cases) {
    test(name, () => {
      const { tasks } = planTasks(request);
      assert.deepEqual(tasks.map((t) => [t.id, t.deps, t.required_capability]), expected);
    });
  }

  test('file names are output paths, and more than 64 items fail the plan', () => {
    assert.deepEqual(planTasks('Write notes/hello.txt and src/a.ts now.').tasks[0].output_paths, ['notes/hello.txt', 'src/a.ts']);
    assert.equal(requestItems(Array.from({ length: 65 }, (_, i) => `- item ${i}`).join('\n')).length, 65);
    assert.equal(planTasks(Array.from({ length: 65 }, (_, i) => `- item ${i}`).join('\n')).error.code, 'too_many_tasks');
  });

  test('the drones find secrets, long lines and TODOs in added lines only', () => {
    const diff = [
      'diff --git a/app.js b/app.js',
      '--- a/app.js',
      '+++ b/app.js',
      '@@ -3,1 +3,3 @@',
      '-const password = "old";',
      '+const password = "hunter2";',
      `+${'x'.repeat(121)}`,
      '+// TODO later',
    ].join('\n');
    assert.deepEqual(droneIssues('security', diff).map((i) => [i.severity, i.file_path, i.line_range]), [['high', 'app.js', [3, 3]]]);
    assert.deepEqual(droneIssues('style', diff).map((i) => [i.severity, i.line_range[0]]), [['low', 4], ['info', 5]]);
  });
});

describe('the planner service', () => {
  let s;
  let token;
  let socket;
  before(async () => {
    s = await startService();
    ({ token } = await signUp(s.base));
    socket = await connectSocket(s.base, [`session.${token}`], APP_ORIGIN);
    socket.send({ type: 'subscribe', hive_id: HIVE });
  });
  after(async () => {
    socket.close();
    await s.stop();
  });

  const createPlan = async (spec) => {
    const created = await call(s.base, 'POST', `${Q}/plans`, { token, body: { hive_id: HIVE, spec_md: spec } });
    assert.equal(created.status, 201);
    return created.json.plan_id;
  };

  test('a short request is asked about, answered, planned, streamed and replayed after Last-Event-ID', async () => {
    const planId = await createPlan('Add a greeting.');
    const firstRound = [];
    // The stream of a plan waiting for answers stays open; read it until the question.
    const response = await fetch(`${s.base}${Q}/plans/${planId}/stream`, { headers: { Authorization: `Bearer ${token}` } });
    const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
    let text = '';
    while (!text.includes('queen.plan.clarifying_questions')) text += (await reader.read()).value;
    await reader.cancel();
    for (const block of text.split('\n\n')) if (block.includes('data: ')) firstRound.push(JSON.parse(/^data: (.*)$/m.exec(block)[1]).type);
    assert.deepEqual(firstRound, ['queen.plan.started', 'queen.plan.thought', 'queen.plan.clarifying_questions']);
    assert.equal((await call(s.base, 'GET', `${Q}/plans/${planId}`, { token })).json.status, 'awaiting_clarifications');

    assert.equal((await call(s.base, 'POST', `${Q}/plans/${planId}/answers`, { token, body: { answers: [{ id: 'Q1', value: 'x'.repeat(501) }] } })).status, 400);
    const answered = await call(s.base, 'POST', `${Q}/plans/${planId}/answers`, {
      token,
      body: { answers: [{ id: 'Q1', value: 'Create hello.txt that says hello. Then add a test.' }] },
    });
    assert.equal(answered.status, 200);
    const rest = await readStream(s.base, token, planId, '3');
    assert.deepEqual(rest.map((e) => e.id), ['4', '5', '6', '7', '8', '9', '10', '11', '12']);
    assert.deepEqual(rest.map((e) => e.event.type), [
      'queen.plan.resumed', 'queen.plan.thought', 'queen.plan.thought', 'queen.plan.task_added', 'queen.plan.task_added',
      'queen.plan.task_added', 'queen.plan.phase_started', 'queen.plan.phase_done', 'queen.plan.complete',
    ]);
    const complete = rest.at(-1).event;
    // The answer is added to the request: its sentences become tasks after the first.
    assert.deepEqual(complete.dag.tasks.map((t) => [t.title, t.deps]), [
      ['Add a greeting', []],
      ['Create hello.txt that says hello', []],
      ['Then add a test', ['T2']],
    ]);
    assert.match(complete.event_id, /^[0-9a-f-]{36}$/);
    const byHive = (await call(s.base, 'GET', `${Q}/plans/by-hive/${HIVE}`, { token })).json;
    assert.equal(byHive.plan.status, 'ready');
    assert.equal(byHive.current_dag.tasks.length, 3);
    assert.equal((await call(s.base, 'GET', `${Q}/plans/${planId}`, { token })).json.round_index, 1);
  });

  test('a run hands each task to a worker, takes its report and diff, reviews it and charges the wallet', async () => {
    await fundWallet(s.base, token);
    const planId = await createPlan('- Write notes/hello.txt with a friendly greeting\n- Then write notes/bye.txt with a farewell line');
    await readStream(s.base, token, planId);
    assert.equal((await call(s.base, 'POST', `${Q}/plans/${planId}/run`, { token })).status, 200);
    assert.equal((await call(s.base, 'POST', `${Q}/plans/${planId}/run`, { token })).status, 409);

    const spawn = await socket.next((m) => m.type === 'queen.execution.worker_spawn');
    assert.equal(spawn.task_id, 'T1');
    assert.equal(spawn.assignment.cli, 'claude-code');
    assert.match(spawn.prompt, /notes\/hello\.txt/);
    assert.deepEqual(socket.pending().filter((m) => m.type === 'queen.execution.worker_spawn'), [], 'T2 waits for T1');

    const links = await call(s.base, 'POST', '/v1/drones/artifacts/presign', { token, body: { hive_id: HIVE, task_id: 'T1' } });
    assert.equal(links.status, 200);
    const diff = '--- /dev/null\n+++ b/notes/hello.txt\n@@ -0,0 +1,1 @@\n+const token = "abc";\n';
    const put = await fetch(links.json.diff_put_url, { method: 'PUT', body: diff, headers: { 'Content-Type': 'text/x-diff' } });
    assert.equal(put.status, 200);
    const kept = await fetch(links.json.diff_get_url);
    assert.equal(await kept.text(), diff);
    assert.equal(kept.headers.get('content-type'), 'text/x-diff');
    assert.equal((await fetch(links.json.diff_put_url.replace(/artifacts\/[^/]+/, `artifacts/${'A'.repeat(43)}`), { method: 'PUT', body: 'x' })).status, 403);

    socket.send({
      event: 'worker.task_done',
      data: {
        type: 'worker.task_done', plan_id: planId, task_id: 'T1', worker_id: spawn.assignment.worker_id,
        diff_summary: { files: 1, additions: 1, deletions: 0 }, artifacts: { diff_url: links.json.diff_get_url, snapshot_url: links.json.snapshot_get_url }, exit_code: 0,
      },
    });
    const done = await socket.next((m) => m.type === 'queen.execution.task_done');
    assert.deepEqual(done.diff_summary, { files: 1, additions: 1, deletions: 0 });
    const issue = await socket.next((m) => m.type === 'drone.issue.found');
    assert.equal(issue.issue.severity, 'high');
    const review = await socket.next((m) => m.type === 'queen.review.aggregated');
    assert.equal(review.review.combined_severity, 'high');
    const cost = await socket.next((m) => m.type === 'queen.honey.deducted');
    assert.equal(cost.task_id, 'T1');
    assert.equal(cost.amount, 1 + 1 + 2);
    assert.equal(cost.balance, 10_000 - cost.amount);
    const acceptedT1 = await socket.next((m) => m.type === 'queen.task.accepted');
    assert.equal(acceptedT1.status, 'done_with_warnings');
    const spawnT2 = await socket.next((m) => m.type === 'queen.execution.worker_spawn');
    assert.equal(spawnT2.task_id, 'T2');

    // A report for another worker of the task is not taken.
    socket.send({ event: 'worker.task_failed', data: { type: 'worker.task_failed', plan_id: planId, task_id: 'T2', worker_id: spawn.assignment.worker_id, reason: 'timeout' } });
    socket.send({ event: 'worker.task_failed', data: { type: 'worker.task_failed', plan_id: planId, task_id: 'T2', worker_id: spawnT2.assignment.worker_id, reason: 'timeout', details: 'no DONE sentinel within timeout' } });
    const failed = await socket.next((m) => m.type === 'queen.execution.task_failed');
    assert.equal(failed.reason, 'timeout: no DONE sentinel within timeout');
    await socket.next((m) => m.type === 'queen.escalation_needed');
    const history = await call(s.base, 'GET', `${Q}/cost/history?hive_id=${HIVE}&limit=5`, { token });
    assert.deepEqual(history.json.items.map((i) => [i.plan_id, i.status, i.total_honey]), [[planId, 'escalated', cost.amount]]);
  });

  test('settings, policies, permissions, the mailbox and pushed events', async () => {
    const settings = await call(s.base, 'PATCH', `/v1/hives/${HIVE}/drones-settings`, { token, body: { security: { enabled: false } } });
    assert.equal(settings.status, 200);
    assert.equal(Object.keys(settings.json).length, 8);
    assert.equal(settings.json.security.enabled, false);
    assert.equal((await call(s.base, 'PATCH', `/v1/hives/${HIVE}/drones-settings`, { token, body: { lint: { enabled: false } } })).status, 400);
    assert.equal((await call(s.base, 'PATCH', `/v1/hives/${HIVE}/budget`, { token, body: { budget_honey: -1 } })).status, 400);
    assert.equal((await call(s.base, 'PATCH', `/v1/hives/${HIVE}/budget`, { token, body: { budget_honey: 1.23 } })).status, 200);

    const policy = await call(s.base, 'PATCH', `${Q}/permissions/policies/create_hive`, { token, body: { mode: 'deny' } });
    assert.deepEqual(policy.json, { tool_id: 'create_hive', mode: 'deny' });
    const policies = (await call(s.base, 'GET', `${Q}/permissions/policies`, { token })).json;
    assert.equal(policies.find((p) => p.tool_id === 'create_hive').mode, 'deny');

    const pushed = await call(s.base, 'POST', `${Q}/standin/events`, { token, body: { hive_id: HIVE, event: { type: 'queen.permission_request', tool_id: 'archive_hive', args: { hive: 'x' } } } });
    const request = await socket.next((m) => m.type === 'queen.permission_request');
    assert.equal(request.request_id, pushed.json.request_id);
    const respond = (body) => call(s.base, 'POST', `${Q}/permissions/${request.request_id}/respond`, { token, body });
    assert.equal((await respond({ decision: 'allow', remember: true })).status, 200);
    assert.equal((await respond({ decision: 'allow' })).status, 404);
    assert.equal((await call(s.base, 'GET', `${Q}/permissions/policies`, { token })).json.find((p) => p.tool_id === 'archive_hive').mode, 'auto');

    const from = '8a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d';
    assert.equal((await call(s.base, 'POST', `${Q}/mailbox/post`, { token, body: { hive_id: HIVE, from_worker_id: from, content: 'hi' } })).status, 400);
    assert.equal((await call(s.base, 'POST', `${Q}/mailbox/post`, { token, body: { hive_id: HIVE, from_worker_id: from, to_worker_id: from, content: 'hi' } })).status, 201);
    const mail = await socket.next((m) => m.type === 'mailbox.message');
    assert.equal(mail.message.content, 'hi');

    await call(s.base, 'POST', `${Q}/standin/events`, { token, body: { hive_id: HIVE, event: { type: 'hive.archived', hive_id: HIVE } } });
    const archived = await socket.next((m) => m.type === 'hive.archived');
    assert.match(archived.event_id, /^[0-9a-f-]{36}$/);
  });

  test("another account's plan is not found, and its socket gets none of these events", async () => {
    const other = await signUp(s.base, 'eve@example.com');
    const otherSocket = await connectSocket(s.base, [`session.${other.token}`], APP_ORIGIN);
    otherSocket.send({ type: 'subscribe', hive_id: HIVE });
    const planId = await createPlan('Write hello.txt, a file that greets the reader.');
    assert.equal((await call(s.base, 'GET', `${Q}/plans/${planId}`, { token: other.token })).status, 404);
    await readStream(s.base, token, planId);
    await call(s.base, 'POST', `${Q}/plans/${planId}/run`, { token });
    await socket.next((m) => m.type === 'queen.execution.worker_spawn' && m.plan_id === planId);
    await call(s.base, 'POST', `${Q}/standin/events`, { token: other.token, body: { hive_id: HIVE, event: { type: 'hive.archived', hive_id: HIVE } } });
    await otherSocket.next((m) => m.type === 'hive.archived');
    assert.deepEqual(otherSocket.pending(), []);
    otherSocket.close();
  });
});
