// The planner's screens in the real program against the service stand-in: the user asks
// for work in the Vidov drawer, answers its question card and confirms the run; the plan
// graph shows the tasks and their states as a fake agent in a worker terminal does them;
// a permission card is answered; the vrask pane lists the workers and a message sent to
// one reaches its terminal; the drone review shows a review whose suggested fix becomes a
// follow-up task; the cost dashboard shows the stand-in's cost history.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { clickInPage, runFromPalette, settle, textOf } from '../lib/page.js';
import { startAgentWorker, startPlannerApp, startPlannerService } from '../lib/planner-service.js';
import { bufferOf } from '../lib/terminals.js';

const EMAIL = 'screens@example.com';
const HIVE = '7c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f';

// A fake agent: a line pointing at a task file makes it write the file's first line and a
// TODO into notes/greeting.txt and say it is done; any other line it repeats back.
const AGENT_SESSION = [
  'while IFS= read -r line; do',
  '  file=$(printf "%s" "$line" | sed -n "s/.*file \\(\\.quellorn\\/tasks\\/T[0-9]*\\.md\\).*/\\1/p")',
  '  if [ -z "$file" ]; then echo "agent heard: $line"; continue; fi',
  '  mkdir -p notes && { head -n 1 "$file"; echo "TODO: say it warmly"; } > notes/greeting.txt',
  '  echo "DONE: wrote notes/greeting.txt"',
  'done',
].join('\n');

const drawer = (browser) => browser.$('aside[aria-label="Vidov drawer"]');
const planNode = (browser, id) => browser.$(`[data-plan-node="${id}"]`);
const statusLine = (browser) => browser.execute(() => document.querySelector('aside[aria-label="Vidov drawer"] [role="status"][aria-label="Vidov status"]')?.textContent ?? null);
const statusOf = (browser, id) => browser.execute((task) => document.querySelector(`[data-plan-node="${task}"]`)?.dataset.status ?? null, id);

async function showPanel(browser, title) {
  const button = browser.$(`nav[aria-label="Feature panels"] button[aria-label="${title}"]`);
  if ((await button.getAttribute('aria-pressed')) !== 'true') await button.click();
  await browser.$(`aside[aria-label="${title} panel"]`).waitForDisplayed({ timeout: 10000 });
}

async function waitForStatuses(browser, expected, what, timeout = 60000) {
  let last;
  try {
    await browser.waitUntil(
      async () => {
        last = await Promise.all(Object.keys(expected).map((id) => statusOf(browser, id)));
        return Object.values(expected).every((status, i) => status === last[i]);
      },
      { timeout, interval: 250 },
    );
  } catch (error) {
    throw new Error(`${what}; the nodes showed ${JSON.stringify(last)}`, { cause: error });
  }
}

describe('the planner screens in the real program', () => {
  let service;
  let secrets;
  let app;
  let workerPty;

  before(async () => {
    service = await startPlannerService({ email: EMAIL, password: 'a long enough password', name: 'Screen User' });
    ({ app, secrets } = await startPlannerApp({ email: EMAIL, hiveId: HIVE, name: 'Screens', folder: 'screens', agentSession: AGENT_SESSION }));

    // A worker terminal running the fake agent, added as the user adds one.
    const { browser } = app;
    workerPty = (await startAgentWorker(browser, HIVE, 'fake claude agent: ready')).ptyId;
    await browser.waitUntil(async () => (await browser.execute((id) => window.__quellornPlanner.state(id).connection.wsStatus, HIVE)) === 'connected', {
      timeout: 20000,
      timeoutMsg: 'the planner socket did not connect',
    });
  });

  after(async () => {
    await app?.close();
    await secrets?.stop();
    await service?.close();
  });

  test('a request is asked about, planned and run from the drawer, and the plan graph follows the workers', async () => {
    const { browser } = app;
    await drawer(browser).waitForDisplayed({ timeout: 10000 });
    await showPanel(browser, 'Plan');
    assert.match(await textOf(browser, browser.$('section[aria-label="Plan view"]')), /No plan yet/);

    const input = drawer(browser).$('textarea[aria-label="Message Vidov"]');
    await input.setValue('Write a greeting.');
    await browser.keys(['Control', 'Enter']);

    // The stand-in asks one question about a short request.
    const question = drawer(browser).$('textarea[aria-label="What should the finished work do? Describe the result in a sentence or two."]');
    await question.waitForDisplayed({ timeout: 20000 });
    await browser.waitUntil(async () => (await input.getValue()) === '', { timeout: 5000, timeoutMsg: 'the sent request stayed in the input' });
    const send = drawer(browser).$('button=Send to Vidov');
    assert.equal(await send.isEnabled(), false);
    await question.setValue('Then put it in notes/greeting.txt for every visitor.');
    await app.screenshot('planner-screens-question');
    await send.click();

    // The plan arrives: its graph in the Plan panel and the confirm card in the feed.
    await planNode(browser, 'T2').waitForExist({ timeout: 30000 });
    await waitForStatuses(browser, { T1: 'pending', T2: 'pending' }, 'the plan did not arrive');
    assert.equal(await planNode(browser, 'T1').getAttribute('aria-label'), 'Write a greeting, status: pending');
    assert.equal(await planNode(browser, 'T2').getAttribute('data-critical'), 'true');
    const runControl = browser.$('[aria-label="Run control"]');
    assert.match(await textOf(browser, runControl), /1 Worker terminal ready/);
    const runPlan = drawer(browser).$('button=Run plan');
    await runPlan.waitForDisplayed({ timeout: 10000 });
    assert.match(await textOf(browser, drawer(browser)), /1 Worker terminal\(s\) ready/);
    await settle(browser);
    await app.screenshot('planner-screens-plan-ready');
    await runPlan.click();

    // The agent does T1, then T2 (which waits for it); the nodes follow.
    await waitForStatuses(browser, { T1: 'done', T2: 'done' }, 'the tasks did not finish', 90000);
    assert.match(await textOf(browser, planNode(browser, 'T1')), /\+2 -0/);
    // The plan that ran no longer waits for the user.
    assert.doesNotMatch((await statusLine(browser)) ?? '', /Plan ready/);
    await runControl.waitForExist({ reverse: true, timeout: 5000 });

    // Keyboard: Enter on a node opens its detail; the arrow keys walk the graph.
    await clickInPage(browser, planNode(browser, 'T1'));
    const detail = browser.$('aside[aria-label="Task detail"]');
    await detail.waitForDisplayed({ timeout: 5000 });
    assert.match(await textOf(browser, detail), /Worker output/);
    assert.match(await textOf(browser, detail), /claude-code · /);
    await settle(browser);
    await app.screenshot('planner-screens-task-detail');
    await browser.keys(['Escape']);
    await detail.waitForDisplayed({ reverse: true, timeout: 5000 });
    await browser.execute(() => document.querySelector('[data-plan-node="T1"]').focus());
    await browser.keys(['ArrowDown']);
    assert.equal(await browser.execute(() => document.activeElement?.dataset.planNode), 'T2');
    await browser.keys(['ArrowDown']);
    assert.equal(await browser.execute(() => document.activeElement?.dataset.planNode), 'T1');
  });

  test('a permission request is answered from its card', async () => {
    const { browser } = app;
    const raised = await service.call('POST', '/v1/queen/standin/events', {
      hive_id: HIVE,
      event: { type: 'queen.permission_request', tool_id: 'create_hive', args: { name: 'docs' } },
    });
    assert.equal(raised.status, 200);
    const card = drawer(browser).$('section[aria-label="Permission request"]');
    await card.waitForDisplayed({ timeout: 15000 });
    assert.match(await textOf(browser, card), /"name": "docs"/);
    await card.$('input[type="checkbox"]').click();
    await settle(browser);
    await app.screenshot('planner-screens-permission');
    await browser.waitUntil(async () => (await statusLine(browser)) === 'Allow create_hive?', {
      timeout: 15000,
      timeoutMsg: 'the status line did not ask about the request',
    });
    await card.$('button=Allow').click();
    await card.waitForExist({ reverse: true, timeout: 5000 });
    // Answered, the request stops asking: the status line moves on and its feed line says what was chosen.
    await browser.waitUntil(async () => (await statusLine(browser)) !== 'Allow create_hive?', {
      timeout: 10000,
      timeoutMsg: 'the status line still asks about the answered request',
    });
    assert.match(await textOf(browser, drawer(browser).$('[data-feed-item^="permission:"]')), /Allowed/);
    // Remembered, the choice is now the tool's policy.
    await browser.waitUntil(async () => {
      const { body } = await service.call('GET', '/v1/queen/permissions/policies');
      return body.find((p) => p.tool_id === 'create_hive')?.mode === 'auto';
    }, { timeout: 10000, timeoutMsg: 'the decision did not reach the service' });

    // The permissions dialog shows the remembered choice among the defaults and changes a policy.
    await runFromPalette(browser, 'open permissions settings', 'permissions.open');
    const dialog = browser.$('[role="dialog"]');
    const createHive = dialog.$('select[aria-label="Policy for create_hive"]');
    await createHive.waitForDisplayed({ timeout: 10000 });
    assert.equal(await createHive.getValue(), 'auto');
    assert.equal(await dialog.$('select[aria-label="Policy for archive_hive"]').getValue(), 'ask');
    await dialog.$('select[aria-label="Policy for archive_hive"]').selectByAttribute('value', 'deny');
    await browser.waitUntil(async () => {
      const { body } = await service.call('GET', '/v1/queen/permissions/policies');
      return body.find((p) => p.tool_id === 'archive_hive')?.mode === 'deny';
    }, { timeout: 10000, timeoutMsg: 'the changed policy did not reach the service' });
    await settle(browser);
    await app.screenshot('planner-screens-permissions-dialog');
    await browser.keys(['Escape']);
    await dialog.waitForExist({ reverse: true, timeout: 5000 });
  });

  test('the vrask pane lists the workers and a message reaches the worker terminal', async () => {
    const { browser } = app;
    await showPanel(browser, 'Vrask');
    const doneCards = 'aside[aria-label="Vrask panel"] [aria-label="Worker claude-code — done"]';
    await browser.waitUntil(async () => (await browser.$$(doneCards)).length === 2, { timeout: 10000, timeoutMsg: 'the two workers are not listed' });
    await settle(browser);
    await app.screenshot('planner-screens-vrask');
    await (await browser.$$(doneCards))[0].click();
    const box = browser.$('textarea[aria-label="Send a message to this Worker…"]');
    await box.waitForDisplayed({ timeout: 5000 });
    assert.match(await textOf(browser, browser.$('aside[aria-label="Vrask panel"]')), /top-level · 0 children · task T1/);
    await box.setValue('Please sign the greeting.');
    await browser.$('aside[aria-label="Vrask panel"]').$('button=Send').click();
    // The narrow terminal wraps the line, so its rows are read joined.
    await browser.waitUntil(async () => (await bufferOf(browser, workerPty)).replace(/\n/g, '').includes('agent heard: Please sign the greeting.'), {
      timeout: 15000,
      timeoutMsg: 'the message never reached the worker terminal',
    });
    await browser.waitUntil(async () => (await box.getValue()) === '', { timeout: 5000, timeoutMsg: 'the sent message stayed in the box' });
    await settle(browser);
    await app.screenshot('planner-screens-worker-drilldown');
    await browser.$('aside[aria-label="Vrask panel"]').$('button=Back').click();
  });

  test('the drone review shows the review of the selected task and a suggested fix becomes a follow-up task', async () => {
    const { browser } = app;
    await showPanel(browser, 'Plan');
    // The task stays selected while the sidebar shows another panel.
    await clickInPage(browser, planNode(browser, 'T1'));
    await browser.$('aside[aria-label="Task detail"]').waitForDisplayed({ timeout: 5000 });
    await showPanel(browser, 'Drones');
    const style = browser.$('article[aria-label="Drone style"]');
    await style.waitForDisplayed({ timeout: 10000 });
    assert.match(await textOf(browser, style), /1 info issues/);
    // A report with only "info" issues starts closed; opened, it shows the issue and its fix.
    const header = style.$('[aria-expanded]');
    assert.equal(await header.getAttribute('aria-expanded'), 'false');
    await header.click();
    const fix = style.$('button=Fix: TODO left in the change');
    await fix.waitForDisplayed({ timeout: 5000 });
    assert.match(await textOf(browser, style), /notes\/greeting\.txt:2/);
    await settle(browser);
    await app.screenshot('planner-screens-review');
    await fix.click();
    await style.$('button=Fix: TODO left in the change → T3').waitForDisplayed({ timeout: 10000 });
    // The follow-up is in the planner's plan, after T1, with the drone's prompt.
    const { body } = await service.call('GET', `/v1/queen/plans/by-hive/${HIVE}`);
    const followUp = body.current_dag.tasks.find((t) => t.id === 'T3');
    assert.deepEqual(followUp.deps, ['T1']);
    assert.match(followUp.description, /leaves a TODO/);
  });

  test('the cost dashboard shows the cost of the finished run, and the topology shows the workers', async () => {
    const { browser } = app;
    await browser.execute((id) => window.__quellornTest.appBus.emit('dockview.add-pane', { kind: 'cost-dashboard', hiveId: id }), HIVE);
    const chart = browser.$('svg[aria-label="Cost trend across the last 1 vrasks"]');
    await chart.waitForExist({ timeout: 15000 });
    const points = await browser.execute(
      () => [...document.querySelectorAll('svg[aria-label^="Cost trend"] circle')].map((c) => [c.dataset.status, c.querySelector('title').textContent]),
    );
    // Each task costs 1, one per changed line and one per drone: T1 2 lines, T2 2 lines.
    assert.deepEqual(points, [['done', 'done · 10.00']]);
    await settle(browser);
    await app.screenshot('planner-screens-cost');

    await browser.execute((id) => window.__quellornTest.appBus.emit('dockview.add-pane', { kind: 'topology-view', hiveId: id }), HIVE);
    await browser.waitUntil(async () => (await browser.$$('[aria-label="Worker claude-code, done"]')).length === 2, { timeout: 15000, timeoutMsg: 'the topology does not show the two workers' });
    await settle(browser);
    await app.screenshot('planner-screens-topology');
  });
});
