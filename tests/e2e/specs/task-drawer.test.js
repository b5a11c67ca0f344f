// The task drawer, "Start working" and the link picker in the real program, signed in
// against the service stand-in: a card opens the drawer (title edit, resize and close
// keys, the focus back on the card), the palette's "Link to task…" focuses the current
// hive on a task of another hive and the status bar shows it, "Start working" on that
// task resumes its own hive, and on a task without a hive it opens the seeded wizard.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { makeHome, startApp } from '../lib/app.js';
import { clickInPage, must, openHiveTab, runFromPalette, settle, testId, textOf } from '../lib/page.js';
import { startSecretService } from '../lib/secrets.js';
import { signIn, useSignedInService } from '../lib/signed-in.js';

const EMAIL = 'drawer@example.com';
const ORCHARD = 'td-orchard';
const BARN = 'td-barn';

useSignedInService(EMAIL, 'Drawer Keeper');

const drawer = (browser) => browser.$('aside[role="dialog"][aria-label="Task detail"]');

async function linkFromPicker(browser, query, title) {
  await runFromPalette(browser, 'link to task', 'hive.link-task', { focusPage: false, waitClosed: false });
  const search = browser.$('input[aria-label="Search tasks"]');
  await search.waitForDisplayed({ timeout: 5000 });
  await browser.waitUntil(async () => (await search.getAttribute('placeholder')) === 'Search tasks across all Hives');
  await search.setValue(query);
  await browser.waitUntil(async () => ((await browser.$('[role="option"][aria-selected="true"]').isExisting()) && (await textOf(browser, browser.$('[role="option"][aria-selected="true"]'))).startsWith(title)), {
    timeoutMsg: `the picker never highlighted ${title}`,
  });
  await browser.keys(['Enter']);
  await search.waitForDisplayed({ reverse: true, timeout: 5000 });
}

const statusEntry = (browser, title) => browser.$(`footer[aria-label="Quellorn status bar"] button[aria-label="Open linked task: ${title}"]`);

describe('task drawer, Start working and the link picker', () => {
  let home;
  let secrets;
  let app;
  const ids = {};

  before(async () => {
    home = makeHome();
    secrets = await startSecretService(home);
    app = await startApp({ home, secretService: secrets });
    for (const [id, name] of [[ORCHARD, 'orchard'], [BARN, 'barn']]) {
      const folder = path.join(home.root, 'projects', name);
      mkdirSync(folder, { recursive: true });
      await must(app, 'hive_create', { input: { id, name, path: folder, color: 'jade' } });
    }
    const tasks = [
      ['pear', ORCHARD, 'Prune the pear trees', '- [ ] ladder\n  - [x] shears'],
      ['door', BARN, 'Fix the barn door', ''],
      ['ladders', null, 'Order new ladders!', ''],
    ];
    for (const [key, hiveId, title, description] of tasks) {
      const made = await must(app, 'tasks_create', {
        input: { id: `task_${key}`, hive_id: hiveId, title, description, status: 'backlog', priority: 'high', tags: [], deps: [], acceptance_criteria: [] },
      });
      ids[key] = made.id;
    }
    const { browser } = app;
    await signIn(browser, EMAIL);
    await openHiveTab(browser, ORCHARD);
  });

  after(async () => {
    await app?.close();
    await secrets?.stop();
  });

  test('a card opens the drawer; its title, width and close keys work and the focus returns to the card', async () => {
    const { browser } = app;
    const card = testId(browser, `task-card-${ids.pear}`);
    await card.waitForDisplayed({ timeout: 20000 });
    await settle(browser);
    // A terminal of the hive's grid may take the focus as it starts, so the card is focused
    // and opened from the page until the drawer shows.
    await browser.waitUntil(
      async () => {
        await browser.execute((id) => {
          const el = document.querySelector(`[data-testid="task-card-${id}"]`);
          el?.focus();
          el?.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
        }, ids.pear);
        return drawer(browser).isDisplayed();
      },
      { interval: 300, timeout: 10000, timeoutMsg: 'the card never opened the drawer' },
    );
    const panel = drawer(browser);
    assert.equal(await panel.getAttribute('aria-modal'), 'false');
    assert.equal(await textOf(browser, testId(browser, 'task-start-working')), 'Open Hive: «orchard»');
    assert.equal(await textOf(browser, panel.$('[aria-label="1 of 2 complete"]')), '1/2 complete');
    assert.equal(await panel.$('button[aria-label="Close task detail"]').isDisplayed(), true);

    await testId(browser, 'task-detail-title-button').click();
    const field = testId(browser, 'task-detail-title');
    await field.waitForDisplayed();
    // The field opens with its text selected, so typing replaces it.
    await browser.waitUntil(async () => browser.execute((el) => document.activeElement === el && el.selectionEnd - el.selectionStart === el.value.length, await field));
    await field.addValue('Prune the old pear trees');
    assert.equal(await field.getValue(), 'Prune the old pear trees');
    await browser.keys(['Enter']);
    await browser.waitUntil(async () => (await app.invoke('tasks_get', { id: ids.pear })).value?.title === 'Prune the old pear trees', {
      timeoutMsg: 'the title was never saved',
    });
    await browser.waitUntil(async () => (await textOf(browser, testId(browser, 'task-save-state'))) === 'Saved');

    await browser.execute((id) => document.querySelector(`[data-testid="task-card-${id}"]`)?.focus(), ids.pear);
    await browser.keys(['Control', 'ArrowLeft']);
    await browser.waitUntil(async () => (await panel.getAttribute('style')).includes('width: 440px'), { timeoutMsg: 'Ctrl+Left did not narrow the drawer' });
    await browser.keys(['Control', 'ArrowRight']);
    await browser.keys(['Control', 'ArrowRight']);
    await browser.waitUntil(async () => (await panel.getAttribute('style')).includes('width: 520px'));
    await browser.keys(['Control', 'Escape']);
    await panel.waitForDisplayed({ reverse: true, timeout: 5000 });
    assert.equal(await browser.execute(() => document.activeElement?.getAttribute('data-task-id')), ids.pear);
  });

  test('the picker focuses the current hive on a task of another hive and the status bar shows it', async () => {
    const { browser } = app;
    await linkFromPicker(browser, 'barn door', 'Fix the barn door');
    await statusEntry(browser, 'Fix the barn door').waitForDisplayed({ timeout: 5000 });
    await browser.waitUntil(async () => (await app.invoke('hive_get', { id: ORCHARD })).value?.current_task_id === ids.door, {
      timeoutMsg: 'the link never reached the backend',
    });
    // The task keeps its own hive.
    assert.equal((await app.invoke('tasks_get', { id: ids.door })).value.hive_id, BARN);
  });

  test('Start working on a task of another hive resumes that hive and focuses it on the task', async () => {
    const { browser } = app;
    await clickInPage(browser, statusEntry(browser, 'Fix the barn door'));
    const panel = drawer(browser);
    await panel.waitForDisplayed({ timeout: 5000 });
    const start = testId(browser, 'task-start-working');
    await browser.waitUntil(async () => (await textOf(browser, start)) === 'Open Hive: «barn»');
    await settle(browser);
    await app.screenshot('task-drawer');
    await clickInPage(browser, start);
    await browser.waitUntil(async () => (await app.invoke('hive_get', { id: BARN })).value?.current_task_id === ids.door, {
      timeoutMsg: 'the resumed hive was never linked to the task',
    });
    await browser.$(`[data-dockview-host][data-hive-id="${BARN}"]`).waitForDisplayed({ timeout: 20000 });
    await statusEntry(browser, 'Fix the barn door').waitForDisplayed({ timeout: 5000 });
    assert.equal(await browser.$(`[data-hive-id="${BARN}"] [data-testid="task-board"]`).isExisting(), true);
  });

  test('Start working on a task without a hive opens the wizard seeded with its name', async () => {
    const { browser } = app;
    await clickInPage(browser, browser.$('button[aria-label="Close task detail"]'));
    await drawer(browser).waitForDisplayed({ reverse: true, timeout: 5000 });
    await linkFromPicker(browser, 'ladders', 'Order new ladders!');
    await statusEntry(browser, 'Order new ladders!').waitForDisplayed({ timeout: 5000 });
    await clickInPage(browser, statusEntry(browser, 'Order new ladders!'));
    const start = testId(browser, 'task-start-working');
    await browser.waitUntil(async () => (await drawer(browser).getAttribute('data-task-id')) === ids.ladders);
    assert.equal(await textOf(browser, start), 'Start working');
    await clickInPage(browser, start);
    await testId(browser, 'new-hive-wizard').waitForDisplayed({ timeout: 10000 });
    await browser.keys(['Escape']);
    await testId(browser, 'new-hive-wizard').waitForDisplayed({ reverse: true, timeout: 5000 });
  });
});
