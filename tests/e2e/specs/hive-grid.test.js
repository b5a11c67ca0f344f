// A hive's grid as launched and grown in the real program, signed in against the service
// stand-in: the New Hive wizard's 6-terminal grid opens six panes, each running its own
// worker slot's agent CLI (fake ones on PATH), one of them in the slot's working folder; a
// worker added with a working folder runs in it; a split opens a plain shell and leaves
// the worker count alone; and each "New terminal" opens one more terminal.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { makeHome, startApp } from '../lib/app.js';
import { installFakeClis, waitForCliDetected } from '../lib/fake-clis.js';
import { clickFresh, must, paneTitles, settle, testId } from '../lib/page.js';
import { startSecretService } from '../lib/secrets.js';
import { signIn, useSignedInService } from '../lib/signed-in.js';

const EMAIL = 'grids@example.com';

useSignedInService(EMAIL, 'Grid Keeper');

// Agent CLIs that answer their version probe and, started in a pane, say who and where they are.
const fakeClis = (root) =>
  installFakeClis(
    root,
    ['claude', 'codex'].map((name) => ({
      name,
      version: '1.0.0',
      probe: 'any-argument',
      banner: `FAKE-${name.toUpperCase()} READY`,
      // The folder's last two names, short enough not to wrap in a narrow pane.
      session: 'echo "cwd=$(basename "$(dirname "$PWD")")/$(basename "$PWD")"; exec cat',
    })),
    { profiles: ['.profile'] },
  );

const terminalsOf = (browser, hiveId) =>
  browser.execute((id) => window.__quellornTerminals.list().filter((t) => t.hiveId === id), hiveId);
const bufferOf = (browser, ptyId) => browser.execute((id) => window.__quellornTerminals.text(id), ptyId);

async function waitForText(browser, ptyId, pattern, what) {
  await browser.waitUntil(async () => pattern.test((await bufferOf(browser, ptyId)) ?? ''), {
    timeout: 20000,
    interval: 250,
    timeoutMsg: `${what}; the terminal shows:\n${await bufferOf(browser, ptyId)}`,
  });
}

async function waitForTerminals(browser, hiveId, count) {
  await browser.waitUntil(async () => (await terminalsOf(browser, hiveId)).length === count, {
    timeout: 20000,
    timeoutMsg: `the hive never showed ${count} running terminals`,
  });
  return terminalsOf(browser, hiveId);
}

// Puts the keyboard in a terminal, as a click into it does.
async function focusTerminal(browser, ptyId) {
  const selector = `[data-pty-id="${ptyId}"] [data-terminal-host] textarea`;
  await browser.$(selector).waitForExist({ timeout: 10000 });
  await browser.execute((s) => document.querySelector(s).focus(), selector);
}

const workersShown = (browser, n) => browser.$(`span=${n} worker${n === 1 ? '' : 's'}`);

describe('a hive grid, its workers and its terminals', () => {
  let home;
  let secrets;
  let app;
  let folder;
  let hiveId;

  before(async () => {
    home = makeHome();
    secrets = await startSecretService(home);
    folder = path.join(home.root, 'projects', 'grove');
    mkdirSync(path.join(folder, 'web'), { recursive: true });
    mkdirSync(path.join(folder, 'api'), { recursive: true });
    app = await startApp({ home, secretService: secrets, env: fakeClis(home.root).env });
    await must(app, 'recent_hives_add', { input: { hive_id: 'seed-grove', path: folder, name: 'grove', color: 'jade' } });
    await signIn(app.browser, EMAIL);
  });
  after(async () => {
    await app?.close().catch(() => {});
    await secrets?.stop();
  });

  test('grid 6 with "Split evenly" launches six panes, each running its slot, one in its working folder', async () => {
    const { browser } = app;
    await clickFresh(browser, () => testId(browser, 'home-new-hive'), "the home screen's New Hive");
    const wizard = testId(browser, 'new-hive-wizard');
    await wizard.waitForDisplayed();
    await clickFresh(browser, () => browser.$(`aria/Open grove at ${folder}`), 'the recent folder');
    await browser.waitUntil(async () => (await testId(browser, 'wizard-folder-validation').getText()) === 'OK · grove');
    await testId(browser, 'wizard-next').click();
    await testId(browser, 'grid-preset-6').click();
    await testId(browser, 'wizard-next').click();

    await waitForCliDetected(browser, 'claude');
    await waitForCliDetected(browser, 'codex');
    // Until every pane has its agent, the launch says what is missing.
    assert.equal(await testId(browser, 'wizard-launch-hint').getText(), 'Give every pane an agent (0 of 6 chosen).');
    assert.equal(await testId(browser, 'wizard-launch').isEnabled(), false);
    await testId(browser, 'quick-fill-split-evenly').click();
    await browser.waitUntil(async () => (await testId(browser, 'slots-progress-bar').getAttribute('aria-label')) === '6 of 6 slots filled');
    const claude = testId(browser, 'cli-card-claude');
    await claude.$('aria/Expand slot config').click();
    await testId(browser, 'cli-slot-claude-2').$('input').setValue('web');
    await browser.waitUntil(async () => (await testId(browser, 'hive-name-input').getValue()) === 'grove');
    assert.equal(await testId(browser, 'wizard-launch-hint').isExisting(), false);
    await testId(browser, 'wizard-launch').click();
    await wizard.waitForDisplayed({ reverse: true, timeout: 20000 });

    hiveId = await browser.$('.hive-tab').getAttribute('data-hive-id');
    const slots = await must(app, 'hive_list_clis', { hiveId });
    assert.deepEqual(
      slots.map((s) => [s.slot_index, s.cli_name, s.working_dir]),
      [[0, 'claude', null], [1, 'codex', null], [2, 'claude', 'web'], [3, 'codex', null], [4, 'claude', null], [5, 'codex', null]],
    );
    const terminals = await waitForTerminals(browser, hiveId, 6);
    assert.deepEqual(terminals.map((t) => t.paneIndex).sort(), [0, 1, 2, 3, 4, 5]);
    for (const t of terminals) {
      const slot = slots[t.paneIndex];
      await waitForText(browser, t.ptyId, new RegExp(`^FAKE-${slot.cli_name.toUpperCase()} READY$`, 'm'), `pane ${t.paneIndex} never ran ${slot.cli_name}`);
      const where = slot.working_dir ? `grove/${slot.working_dir}` : 'projects/grove';
      await waitForText(browser, t.ptyId, new RegExp(`^cwd=${where}$`, 'm'), `pane ${t.paneIndex} runs elsewhere than ${where}`);
    }
    await workersShown(browser, 6).waitForDisplayed({ timeout: 10000 });
    // The six panes share the grid evenly: three columns in two rows.
    const boxes = await browser.execute(
      (id) => [...document.querySelectorAll(`[data-dockview-host][data-hive-id="${id}"] .dv-groupview`)].map((g) => {
        const r = g.getBoundingClientRect();
        return [Math.round(r.width), Math.round(r.height)];
      }),
      hiveId,
    );
    assert.equal(boxes.length, 6);
    for (const [w, h] of boxes) {
      assert.ok(Math.abs(w - boxes[0][0]) <= 2 && Math.abs(h - boxes[0][1]) <= 2, `uneven panes ${JSON.stringify(boxes)}`);
    }
    await settle(browser);
    await app.screenshot('hive-grid-six-workers');
  });

  test('a split opens a plain shell and the worker count stays', async () => {
    const { browser } = app;
    const [first] = await terminalsOf(browser, hiveId);
    await focusTerminal(browser, first.ptyId);
    await browser.keys(['Control', '\\']);
    const terminals = await waitForTerminals(browser, hiveId, 7);
    const split = terminals.find((t) => /:terminal:split:\d+$/.test(t.paneId ?? ''));
    assert.ok(split, JSON.stringify(terminals));
    assert.equal(split.paneIndex, null);
    await waitForText(browser, split.ptyId, /[$#] ?$/m, 'no prompt in the split pane');
    await browser.pause(1000);
    assert.doesNotMatch(await bufferOf(browser, split.ptyId), /FAKE-|cwd=/);
    await workersShown(browser, 6).waitForDisplayed({ timeout: 5000 });
    assert.equal((await must(app, 'hive_list_clis', { hiveId })).length, 6);
  });

  test('Ctrl+T twice opens two more terminals, plain shells both', async () => {
    const { browser } = app;
    const [first] = await terminalsOf(browser, hiveId);
    for (let i = 0; i < 2; i++) {
      await focusTerminal(browser, first.ptyId);
      await browser.keys(['Control', 't']);
      await waitForTerminals(browser, hiveId, 8 + i);
    }
    const added = (await terminalsOf(browser, hiveId)).filter((t) => /:terminal:new:\d+$/.test(t.paneId ?? ''));
    assert.equal(added.length, 2);
    assert.notEqual(added[0].paneId, added[1].paneId);
    for (const t of added) {
      await waitForText(browser, t.ptyId, /[$#] ?$/m, 'no prompt in a new terminal');
      assert.doesNotMatch(await bufferOf(browser, t.ptyId), /FAKE-/);
    }
    await workersShown(browser, 6).waitForDisplayed({ timeout: 5000 });
  });

  test('a worker added with a working folder runs in it', async () => {
    const { browser } = app;
    await browser.$('body').click();
    await browser.keys(['Control', 'Shift', 'n']);
    const dialog = testId(browser, 'add-worker-dialog');
    await dialog.waitForDisplayed();
    await waitForCliDetected(browser, 'codex');
    await testId(browser, 'cli-card-codex').click();
    await dialog.$('aria/working dir').setValue(' api ');
    await dialog.$('button=Spawn').click();
    await dialog.waitForDisplayed({ reverse: true });
    const worker = (await waitForTerminals(browser, hiveId, 10)).find((t) => /:worker:/.test(t.paneId ?? ''));
    assert.ok(worker);
    await waitForText(browser, worker.ptyId, /^FAKE-CODEX READY$/m, 'the added worker never ran codex');
    await waitForText(browser, worker.ptyId, /^cwd=grove\/api$/m, 'the added worker runs elsewhere than grove/api');
    await workersShown(browser, 7).waitForDisplayed({ timeout: 10000 });
    await settle(browser);
    await app.screenshot('hive-grid-added-worker');
  });

  test('Ctrl+Shift+A in a terminal asks the board on screen for a task and opens no second board', async () => {
    const { browser } = app;
    const [first] = await terminalsOf(browser, hiveId);
    const before = await paneTitles(browser, hiveId);
    await focusTerminal(browser, first.ptyId);
    await browser.keys(['Control', 'Shift', 'a']);
    const title = testId(browser, 'quick-add-title');
    await title.waitForDisplayed({ timeout: 5000 });
    await browser.keys(['Escape']);
    await title.waitForDisplayed({ reverse: true, timeout: 5000 });
    assert.deepEqual(await paneTitles(browser, hiveId), before);
    assert.equal((await browser.$$('[data-testid="task-board"]')).length, 1);
  });

  test('the right sidebar opens beside the panes, opaque, and the grid shrinks to make room', async () => {
    const { browser } = app;
    await browser.$('aria/Explorer').click();
    const sidebar = browser.$('.shell-sidebar--right');
    await sidebar.waitForDisplayed();
    await browser.waitUntil(
      async () =>
        browser.execute((id) => {
          const grid = document.querySelector(`[data-dockview-host][data-hive-id="${id}"]`).getBoundingClientRect();
          const board = document.querySelector('[data-testid="task-board"]').getBoundingClientRect();
          const side = document.querySelector('.shell-sidebar--right').getBoundingClientRect();
          return grid.right <= side.left + 1 && board.right <= side.left + 1;
        }, hiveId),
      { timeout: 5000, timeoutMsg: 'the panes reach under the sidebar' },
    );
    const background = await browser.execute(() => getComputedStyle(document.querySelector('.shell-sidebar--right')).backgroundColor);
    assert.match(background, /^rgb\(/, `the sidebar is see-through: ${background}`);
    await settle(browser);
    await app.screenshot('hive-grid-right-sidebar');
  });
});
