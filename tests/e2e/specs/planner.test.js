// The planner in the real program against the service stand-in: a request submitted for
// the current hive is asked about, answered and planned; running the plan hands its task to
// a (fake) agent CLI running in the hive's worker terminal, which reads the task file,
// edits a file and says DONE; the diff reaches the service and the drones' review and the
// charge reach the page's stores.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { startAgentWorker, startPlannerApp, startPlannerService } from '../lib/planner-service.js';
import { waitForText } from '../lib/terminals.js';

const EMAIL = 'planner@example.com';
const PASSWORD = 'a long enough password';
const HIVE = '5d0c3a52-6f1e-4b7a-9c2d-8e4f1a0b3c7d';

// A fake agent: it waits for a line, and when the line points at a task file it reads the
// file's first line into notes/greeting.txt (a new file of the hive) and says it is done.
const AGENT_SESSION = [
  'while IFS= read -r line; do',
  '  file=$(printf "%s" "$line" | sed -n "s/.*file \\(\\.quellorn\\/tasks\\/T[0-9]*\\.md\\).*/\\1/p")',
  '  [ -n "$file" ] || continue',
  '  echo "agent: reading $file"',
  '  mkdir -p notes && head -n 1 "$file" > notes/greeting.txt',
  '  echo "DONE: wrote notes/greeting.txt"',
  'done',
].join('\n');

const plannerState = (browser) => browser.execute((id) => window.__quellornPlanner.state(id), HIVE);

async function waitForState(browser, check, what, timeout = 30000) {
  let last;
  try {
    await browser.waitUntil(
      async () => {
        last = await plannerState(browser);
        return check(last);
      },
      { timeout, interval: 250 },
    );
  } catch (error) {
    throw new Error(`${what}; the planner state was ${JSON.stringify(last, null, 1)}`, { cause: error });
  }
  return last;
}

describe('the planner drives a worker in the real program', () => {
  let service;
  let secrets;
  let app;
  let hiveFolder;

  before(async () => {
    service = await startPlannerService({ email: EMAIL, password: PASSWORD, name: 'Plan Runner' });
    ({ app, secrets, hiveFolder } = await startPlannerApp({ email: EMAIL, hiveId: HIVE, name: 'Planned', folder: 'planned', agentSession: AGENT_SESSION }));
  });

  after(async () => {
    await app?.close();
    await secrets?.stop();
    await service?.close();
  });

  test('a request is clarified, planned and run; the worker edits a file and its review and cost reach the stores', async () => {
    const { browser } = app;
    // A worker terminal running the fake agent, added as the user adds one.
    const worker = await startAgentWorker(browser, HIVE, 'fake claude agent: ready');
    await waitForState(browser, (s) => s.connection.wsStatus === 'connected', 'the planner socket did not connect');

    // A short request gets a clarifying question first.
    const submitted = await browser.executeAsync((done) => {
      window.__quellornPlanner.submitSpec('Write a greeting.').then(done, (e) => done({ thrown: String(e) }));
    });
    assert.deepEqual(submitted, { ok: true });
    const asked = await waitForState(browser, (s) => s.clarification !== null, 'no clarifying question arrived');
    assert.equal(asked.clarification.questions[0].id, 'Q1');
    assert.equal(asked.plan.status, 'planning');

    const answered = await browser.executeAsync(
      (planId, done) => window.__quellornPlanner.answer(planId, [{ id: 'Q1', value: 'Then put it in notes/greeting.txt for every visitor.' }]).then(() => done('ok'), (e) => done(String(e))),
      asked.clarification.plan_id,
    );
    assert.equal(answered, 'ok');
    const planned = await waitForState(browser, (s) => s.plan?.status === 'ready', 'the plan did not arrive');
    assert.equal(planned.clarification, null);
    assert.deepEqual(planned.plan.tasks.map((t) => [t.id, t.title, t.runtime.status]), [
      ['T1', 'Write a greeting', 'pending'],
      ['T2', 'Then put it in notes/greeting.txt for every visitor', 'pending'],
    ]);
    assert.ok(planned.feed.includes('ready|needs_input'), planned.feed.join(', '));
    await app.screenshot('planner-plan-ready');

    const ran = await browser.executeAsync((id, done) => window.__quellornPlanner.run(id).then(() => done('ok'), (e) => done(String(e))), HIVE);
    assert.equal(ran, 'ok');

    // The agent gets each task through the terminal, edits the file and says it is done;
    // the second task waits for the first.
    const finished = await waitForState(browser, (s) => s.plan.status === 'succeeded', 'the plan did not succeed', 60000);
    await waitForText(browser, worker.ptyId, /DONE: wrote/, 'the agent never said it was done');
    assert.match(readFileSync(path.join(hiveFolder, '.quellorn', 'tasks', 'T1.md'), 'utf8'), /^Write a greeting\n\nWrite a greeting\.\n\nAcceptance criteria:/);
    assert.equal(readFileSync(path.join(hiveFolder, 'notes', 'greeting.txt'), 'utf8'), 'Then put it in notes/greeting.txt for every visitor\n');
    await app.screenshot('planner-worker-done');

    assert.deepEqual(
      finished.plan.tasks.map((t) => [t.id, t.runtime.status, t.runtime.diffSummary]),
      [
        ['T1', 'done', { files: 1, additions: 1, deletions: 0 }],
        ['T2', 'done', { files: 1, additions: 1, deletions: 1 }],
      ],
    );
    assert.deepEqual(finished.outputs.map((o) => o.status), ['done', 'done']);
    const reviewed = await waitForState(browser, (s) => s.reviews.T1?.length === 1 && s.reviews.T2?.length === 1, 'the reviews did not arrive');
    assert.deepEqual(reviewed.reviews.T1[0].drones, ['security', 'style']);
    assert.ok(reviewed.feed.includes('review|done'), reviewed.feed.join(', '));
    // Each task costs 1, one per added and removed line, and one per drone.
    const charged = await waitForState(browser, (s) => s.workers.filter((w) => w.honey > 0).length === 2, 'the charges did not reach the workers');
    assert.deepEqual(charged.workers.map((w) => [w.taskId, w.status, w.honey]).sort(), [['T1', 'done', 4], ['T2', 'done', 5]]);
    assert.equal(charged.wallet.lastDeduction.amount, 5);
    assert.equal(charged.wallet.balance, 10_000 - 9);

    // The uploaded diffs are what the worker changed, kept by the service.
    const stored = path.join(service.dataDir, 'artifacts');
    const diffs = readdirSync(stored).map((dir) => readFileSync(path.join(stored, dir, 'diff'), 'utf8')).sort();
    assert.deepEqual(diffs, [
      'diff --git a/notes/greeting.txt b/notes/greeting.txt\n--- a/notes/greeting.txt\n+++ b/notes/greeting.txt\n@@ -1,1 +1,1 @@\n-Write a greeting\n+Then put it in notes/greeting.txt for every visitor\n',
      'diff --git a/notes/greeting.txt b/notes/greeting.txt\nnew file mode 100644\n--- /dev/null\n+++ b/notes/greeting.txt\n@@ -0,0 +1,1 @@\n+Write a greeting\n',
    ]);
  });
});
