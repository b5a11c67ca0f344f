// Adding agent-CLI workers to an open hive in the real program, signed in against the
// service stand-in: the palette command and the pane area's right-click menu open the
// Add CLI Worker dialog; Spawn stores a worker slot and opens a terminal pane titled after
// the CLI that runs the (fake) agent CLI found on PATH; Escape, Cancel and the backdrop
// add nothing.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { makeHome, startApp } from '../lib/app.js';
import { installFakeClis, waitForCliDetected } from '../lib/fake-clis.js';
import { must, openHiveTab, openPalette, paletteEntry, paneTitles, testId } from '../lib/page.js';
import { startSecretService } from '../lib/secrets.js';
import { signIn, useSignedInService } from '../lib/signed-in.js';

const EMAIL = 'workers@example.com';
const HIVE = 'aw-hive';
const BANNER = 'fake claude agent: ready for instructions';

useSignedInService(EMAIL, 'Worker Keeper');

// An agent CLI that answers its version probe and otherwise greets and waits for input;
// a login shell takes its PATH from the system profile, so the user's own start-up files
// add the folder too.
const fakeClaude = (root) =>
  installFakeClis(root, [{ name: 'claude', version: '1.4.2', banner: BANNER }], { profiles: ['.profile', '.bashrc'] });

const slotsOf = (app) => must(app, 'hive_list_clis', { hiveId: HIVE });

// What the hive's terminals show, through the terminal pane's automation view.
const terminalTexts = (browser) =>
  browser.execute((hiveId) => {
    const hooks = window.__quellornTerminals;
    if (!hooks) return null;
    // A narrow pane wraps long lines; the text is compared without its line breaks.
    return hooks.list().filter((t) => t.hiveId === hiveId).map((t) => (hooks.text(t.ptyId) ?? '').replace(/\n/g, ''));
  }, HIVE);

async function dialogShowsCards(browser) {
  const dialog = testId(browser, 'add-worker-dialog');
  await dialog.waitForDisplayed({ timeout: 10000 });
  await waitForCliDetected(browser, 'claude');
  return dialog;
}

async function openFromMenu(browser) {
  await browser.$(`[data-dockview-host][data-hive-id="${HIVE}"] .dv-tab`).click({ button: 'right' });
  const menu = testId(browser, 'hive-pane-context-menu');
  await menu.waitForDisplayed({ timeout: 5000 });
  return menu;
}

async function closed(browser) {
  await testId(browser, 'add-worker-dialog').waitForDisplayed({ reverse: true, timeout: 5000 });
}

describe('adding CLI workers to an open hive', () => {
  let home;
  let secrets;
  let app;

  before(async () => {
    home = makeHome();
    secrets = await startSecretService(home);
    mkdirSync(path.join(home.root, 'projects', 'workers'), { recursive: true });
    app = await startApp({ home, secretService: secrets, env: fakeClaude(home.root).env });
    const made = await app.invoke('hive_create', {
      input: { id: HIVE, name: 'Workers', path: path.join(home.root, 'projects', 'workers'), color: 'jade' },
    });
    assert.equal(made.ok, true, JSON.stringify(made));
    const { browser } = app;
    await signIn(browser, EMAIL);
    await openHiveTab(browser, HIVE);
    await browser.waitUntil(async () => (await paneTitles(browser, HIVE)).length === 4, { timeout: 15000 });
  });

  after(async () => {
    await app?.close();
    await secrets?.stop();
  });

  test('the palette command opens the dialog and Spawn adds a Claude pane running the agent CLI', async () => {
    const { browser } = app;
    await openPalette(browser, 'add cli worker', 'hive.add-cli-worker');
    assert.match(await paletteEntry(browser, 'hive.add-cli-worker').getText(), /Ctrl\+Shift\+N/);
    await browser.keys(['Enter']);

    const dialog = await dialogShowsCards(browser);
    assert.equal(await dialog.$('h2').getText(), 'Add CLI Worker');
    const spawn = dialog.$('button=Spawn');
    assert.equal(await spawn.isEnabled(), false);
    await testId(browser, 'cli-card-claude').click();
    assert.equal(await testId(browser, 'cli-card-claude').getAttribute('aria-checked'), 'true');
    assert.equal(await dialog.$('select[aria-label="model variant"]').getValue(), 'sonnet');
    assert.equal(await testId(browser, 'add-worker-not-installed').getText(), '');
    await browser.pause(200);
    await app.screenshot('add-worker-dialog');
    await spawn.click();
    await closed(browser);

    await browser.waitUntil(async () => (await paneTitles(browser, HIVE)).includes('Claude 1'), {
      timeout: 10000,
      timeoutMsg: 'no Claude pane was added',
    });
    const toast = browser.$('li[data-variant="success"]');
    await toast.waitForDisplayed({ timeout: 5000 });
    assert.match(await toast.getText(), /Worker added\s*claude ready in slot 1\./);
    const slots = await slotsOf(app);
    assert.equal(slots.length, 1);
    assert.equal(slots[0].cli_name, 'claude');
    assert.equal(slots[0].slot_index, 0);
    assert.equal(slots[0].model_variant, 'sonnet');

    const hive = await app.invoke('hive_get', { id: HIVE });
    await browser.waitUntil(async () => (await app.invoke('hive_get', { id: HIVE })).value.layout_json?.includes(`${HIVE}:worker:`), {
      timeout: 5000,
      timeoutMsg: `the worker pane was not stored in the layout: ${hive.value.layout_json}`,
    });
    await browser
      .waitUntil(async () => ((await terminalTexts(browser)) ?? []).some((text) => text.includes(BANNER)), { timeout: 20000 })
      .catch(async () => assert.fail(`the fake claude never printed its banner; terminals: ${JSON.stringify(await terminalTexts(browser))}`));
    assert.equal((await terminalTexts(browser)).filter((text) => text.includes(BANNER)).length, 1);
    await app.screenshot('add-worker-claude-pane');
  });

  test('Escape, Cancel and the backdrop add nothing', async () => {
    const { browser } = app;
    const before = await paneTitles(browser, HIVE);

    const menu = await openFromMenu(browser);
    assert.match(await menu.getText(), /Add CLI Worker…\s*Ctrl\+Shift\+N/);
    assert.match(await menu.getText(), /Close pane\s*Ctrl\+W/);
    await app.screenshot('pane-context-menu');
    await menu.$('button*=Add CLI Worker').click();
    await dialogShowsCards(browser);
    await testId(browser, 'cli-card-claude').click();
    await browser.keys(['Escape']);
    await closed(browser);

    await browser.keys(['Control', 'Shift', 'n']);
    const dialog = await dialogShowsCards(browser);
    await dialog.$('button=Cancel').click();
    await closed(browser);

    await (await openFromMenu(browser)).$('button*=Add CLI Worker').click();
    await dialogShowsCards(browser);
    await browser.execute(() => document.querySelector('[data-testid="add-worker-backdrop"]').click());
    await closed(browser);

    assert.deepEqual(await paneTitles(browser, HIVE), before);
    assert.equal((await slotsOf(app)).length, 1);
  });

  test('a CLI that is not installed is spawned as the next slot with a warning that it opens a plain shell', async () => {
    const { browser } = app;
    await (await openFromMenu(browser)).$('button*=Add CLI Worker').click();
    const dialog = await dialogShowsCards(browser);
    await testId(browser, 'cli-card-codex').click();
    assert.equal(await testId(browser, 'add-worker-not-installed').getText(), 'Codex is not installed - opens a plain shell');
    await dialog.$('input[aria-label="working dir"]').setValue('  ');
    await dialog.$('button=Spawn').click();
    await closed(browser);
    await browser.waitUntil(async () => (await paneTitles(browser, HIVE)).includes('Codex 2'), {
      timeout: 10000,
      timeoutMsg: 'no Codex pane was added',
    });
    const slots = await slotsOf(app);
    assert.deepEqual(
      slots.map((s) => [s.cli_name, s.slot_index, s.working_dir]),
      [
        ['claude', 0, null],
        ['codex', 1, null],
      ],
    );
  });
});
