// The user's way in, in the real program signed in against the service stand-in: the
// New Hive wizard makes a hive from a temporary folder with a two-pane grid and two agent
// slots (fake agent CLIs on PATH), the home screen lists it after a restart and keeps its
// bookmark, and a task is quick-added, dragged to another column, edited in the drawer and
// given an attachment, all of it still there after a restart.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { makeHome, startApp } from '../lib/app.js';
import { installFakeClis, waitForCliDetected } from '../lib/fake-clis.js';
import { clickInPage, settle, testId } from '../lib/page.js';
import { startSecretService } from '../lib/secrets.js';
import { signIn, useSignedInService, waitForMainScreen } from '../lib/signed-in.js';

const EMAIL = 'hive@example.com';

useSignedInService(EMAIL, 'Hive Keeper');

// Agent CLIs that only answer their version probe.
const fakeClis = (root) =>
  installFakeClis(root, [
    { name: 'claude', version: '1.4.2' },
    { name: 'codex', version: '0.9.0' },
  ]);

describe('home screen, wizard and task board', () => {
  let home;
  let secrets;
  let app;
  let env;
  let folder;
  let hiveId;
  let taskId;

  before(async () => {
    home = makeHome();
    secrets = await startSecretService(home);
    folder = path.join(home.root, 'projects', 'orchard');
    mkdirSync(folder, { recursive: true });
    env = fakeClis(home.root).env;
  });
  after(async () => {
    await app?.close({ keepHome: true }).catch(() => {});
    await secrets?.stop();
    home?.remove();
  });

  test('the wizard makes a hive with a two-pane grid and two agent slots', async () => {
    app = await startApp({ home, secretService: secrets, env });
    // The folder reaches the wizard as a recent entry: the system folder picker is GTK's own window.
    const seeded = await app.invoke('recent_hives_add', { input: { hive_id: 'seed-orchard', path: folder, name: 'orchard', color: 'jade' } });
    assert.equal(seeded.ok, true, JSON.stringify(seeded));
    const { browser } = app;
    await signIn(browser, EMAIL);
    await testId(browser, 'home-view').waitForDisplayed();
    await browser.$('button=Create your first Hive').waitForDisplayed();
    await settle(browser);
    await app.screenshot('home-screen');

    await testId(browser, 'home-new-hive').click();
    const wizard = testId(browser, 'new-hive-wizard');
    await wizard.waitForDisplayed();
    await browser.$(`aria/Open orchard at ${folder}`).click();
    await browser.waitUntil(async () => (await testId(browser, 'wizard-folder-validation').getText()) === 'OK · orchard', {
      timeoutMsg: 'the folder was never validated',
    });
    await testId(browser, 'wizard-next').click();
    await testId(browser, 'grid-preset-2').click();
    await testId(browser, 'step2-summary').waitForDisplayed();
    assert.match(await testId(browser, 'step2-summary').getText(), /2 panes selected/);
    await testId(browser, 'wizard-next').click();
    await waitForCliDetected(browser, 'codex');
    // Only the two fake CLIs are installed, so one of each fills the two panes.
    await testId(browser, 'quick-fill-one-of-each').click();
    await browser.waitUntil(async () => (await testId(browser, 'slots-progress-bar').getAttribute('aria-label')) === '2 of 2 slots filled');
    await browser.waitUntil(async () => (await testId(browser, 'hive-name-input').getValue()) === 'orchard');
    await settle(browser);
    await app.screenshot('new-hive-wizard');
    await testId(browser, 'wizard-launch').click();
    await wizard.waitForDisplayed({ reverse: true, timeout: 20000 });

    await browser.waitUntil(async () => (await browser.$$('.hive-tab')).length === 1, { timeoutMsg: 'no hive tab after launch' });
    hiveId = await browser.$('.hive-tab').getAttribute('data-hive-id');
    const slots = await app.invoke('hive_list_clis', { hiveId });
    assert.equal(slots.ok, true, JSON.stringify(slots));
    assert.deepEqual(slots.value.map((s) => s.cli_name), ['claude', 'codex']);
    const hive = await app.invoke('hive_get', { id: hiveId });
    assert.equal(hive.value.path, folder);
    // The open hive's grid rewrites its own layout, so the wizard's tree is read from the recent layouts.
    const layouts = await app.invoke('recent_layouts_list', { limit: 5 });
    assert.equal(JSON.stringify(JSON.parse(layouts.value[0].layout_json).root.children.map((c) => c.id)), '["t0","t1"]');
    // The seeded entry has done its work; the launch recorded the hive itself as recent.
    assert.equal((await app.invoke('recent_hives_remove', { hiveId: 'seed-orchard' })).ok, true);
  });

  test('a task is quick-added, dragged to Review, edited in the drawer and given an attachment', async () => {
    const { browser } = app;
    await testId(browser, 'task-board').waitForDisplayed();
    await testId(browser, 'task-quick-add').click();
    await testId(browser, 'quick-add-title').setValue('Prune the apple trees');
    await testId(browser, 'quick-add-create').click();
    const card = browser.$('[data-testid="task-column-backlog"] [data-task-id]');
    await card.waitForDisplayed();
    taskId = await card.getAttribute('data-task-id');

    const handle = testId(browser, `task-handle-${taskId}`);
    const target = testId(browser, 'task-column-review');
    await browser
      .action('pointer')
      .move({ origin: handle })
      .down()
      .move({ origin: 'pointer', x: 10, y: 0, duration: 100 })
      .move({ origin: target, duration: 400 })
      .move({ origin: target, x: 2, y: 2, duration: 100 })
      .up()
      .perform();
    await browser.waitUntil(async () => (await app.invoke('tasks_get', { id: taskId })).value?.status === 'review', {
      timeoutMsg: 'the drop did not move the task',
    });

    // A click from the page itself: the drop animation may still cover the card, and a
    // terminal of the hive's grid may take the keyboard focus at any moment. The drag's
    // pointer sensor swallows clicks for a moment after the drop, so the click is repeated
    // until the drawer shows.
    await browser.waitUntil(
      async () => {
        await clickInPage(browser, testId(browser, `task-card-${taskId}`));
        return testId(browser, 'task-detail-drawer').isDisplayed();
      },
      { interval: 200, timeoutMsg: 'a click on the card never opened the drawer' },
    );
    // The title reads as a button until it is clicked; the field then opens with its text
    // selected, so typing replaces it (clearing it would blur it, which commits and closes it).
    await testId(browser, 'task-detail-title-button').click();
    const title = testId(browser, 'task-detail-title');
    await title.waitForDisplayed();
    await title.addValue('Prune the pear trees');
    await browser.keys('Enter');
    await testId(browser, 'task-detail-description').setValue('Only the old branches.');
    await browser.waitUntil(async () => (await app.invoke('tasks_get', { id: taskId })).value?.description === 'Only the old branches.', {
      timeoutMsg: 'the description was never saved',
    });
    const file = path.join(home.root, 'notes.txt');
    writeFileSync(file, 'ladder by the shed\n');
    const input = testId(browser, 'task-attachment-input');
    // The input stays hidden behind the "Attach" button; WebDriver can only type into a shown one.
    await browser.execute((el) => {
      el.hidden = false;
    }, await input);
    await input.setValue(file);
    await browser.$('ul[aria-label="Attachments"] [title="notes.txt"]').waitForExist({ timeout: 10000 });
    await settle(browser);
    await app.screenshot('task-board');
  });

  test('after a restart the task, the hive and a bookmark are all there', async () => {
    await app.close({ keepHome: true });
    app = await startApp({ home, secretService: secrets, env });
    const { browser } = app;
    await waitForMainScreen(browser);
    const card = testId(browser, `task-card-${taskId}`);
    await card.waitForDisplayed({ timeout: 20000 });
    assert.equal(await card.getAttribute('aria-label'), 'Prune the pear trees — medium priority — review');
    assert.equal(await browser.$(`[data-testid="task-column-review"] [data-task-id="${taskId}"]`).isExisting(), true);
    const stored = await app.invoke('task_attachments_list', { taskId });
    assert.deepEqual(stored.value?.map((a) => a.filename), ['notes.txt'], JSON.stringify(stored));
    await clickInPage(browser, card);
    await testId(browser, 'task-detail-drawer').waitForDisplayed();
    await browser.waitUntil(async () => browser.$('ul[aria-label="Attachments"] [title="notes.txt"]').isExisting(), {
      timeout: 10000,
      timeoutMsg: 'the attachment is gone after the restart',
    });
    await browser.$('aria/Close task detail').click();

    await browser.$('aria/Go to welcome screen').click();
    const recent = browser.$(`aria/Resume orchard at ${folder}`);
    await recent.waitForDisplayed({ timeout: 10000 });
    await browser.$('aria/Bookmark orchard').click();
    await browser.$('ul[aria-label="Bookmarked Hives"]').waitForDisplayed();

    await app.close({ keepHome: true });
    app = await startApp({ home, secretService: secrets, env });
    await waitForMainScreen(app.browser);
    await app.browser.$('aria/Go to welcome screen').click();
    const marks = app.browser.$('ul[aria-label="Bookmarked Hives"]');
    await marks.waitForDisplayed({ timeout: 10000 });
    const row = marks.$(`button[data-hive-id="${hiveId}"]`);
    assert.equal(await row.getAttribute('aria-label'), `Resume orchard at ${folder}`);
    await settle(app.browser);
    await app.screenshot('home-screen-bookmarked');
  });
});
