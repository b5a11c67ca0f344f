// The New Hive wizard in the real program, signed in against the service stand-in: a layout
// saved as a preset in the layout step, a hive launched with two agent slots whose settings
// (model, working folder, custom command) reach the stored slots, and the saved preset
// offered again at the next opening.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { makeHome, startApp } from '../lib/app.js';
import { installFakeClis, waitForCliDetected } from '../lib/fake-clis.js';
import { clickFresh, settle, testId, textOf } from '../lib/page.js';
import { startSecretService } from '../lib/secrets.js';
import { signIn, useSignedInService } from '../lib/signed-in.js';

const EMAIL = 'wizard@example.com';
const CUSTOM = 'claude --dangerously-quiet';

useSignedInService(EMAIL, 'Wizard User');

// Agent CLIs that only answer their version probe.
const fakeClis = (root) =>
  installFakeClis(root, [
    { name: 'claude', version: '1.4.2' },
    { name: 'codex', version: '0.9.0' },
  ]);

// React keeps its own idea of an input's value; typing through WebDriver goes through the
// key events it listens to, so the store sees every character.
async function typeInto(element, text) {
  await element.click();
  await element.clearValue();
  await element.setValue(text);
}

// The folder reaches the wizard as a recent entry: the system folder picker is GTK's own window.
async function pickFolder(app, name, folder) {
  const { browser } = app;
  await clickFresh(browser, () => browser.$(`aria/Open ${name} at ${folder}`), 'the recent folder');
  await browser.waitUntil(async () => (await testId(browser, 'wizard-folder-validation').getText()) === `OK · ${name}`, {
    timeoutMsg: 'the folder was never validated',
  });
  await testId(browser, 'wizard-next').click();
}

describe('new hive wizard', () => {
  let home;
  let secrets;
  let app;
  let folder;
  let presetId;

  before(async () => {
    home = makeHome();
    secrets = await startSecretService(home);
    folder = path.join(home.root, 'projects', 'meadow');
    mkdirSync(path.join(folder, 'web'), { recursive: true });
    app = await startApp({ home, secretService: secrets, env: fakeClis(home.root).env });
    const seeded = await app.invoke('recent_hives_add', { input: { hive_id: 'seed-meadow', path: folder, name: 'meadow', color: 'jade' } });
    assert.equal(seeded.ok, true, JSON.stringify(seeded));
    await signIn(app.browser, EMAIL);
  });
  after(async () => {
    await app?.close().catch(() => {});
    await secrets?.stop();
  });

  test('a layout saved as a preset, and a hive whose slots keep their model, folder and custom command', async () => {
    const { browser } = app;
    await clickFresh(browser, () => testId(browser, 'home-new-hive'), 'the home screen\'s New Hive');
    const wizard = testId(browser, 'new-hive-wizard');
    await wizard.waitForDisplayed();
    await pickFolder(app, 'meadow', folder);

    // Two panes side by side, the right one split again: a layout no grid preset makes.
    await testId(browser, 'grid-preset-2').click();
    await testId(browser, 'step2-tab-custom').click();
    await testId(browser, 'custom-pane-t1').click();
    await testId(browser, 'custom-split-down').click();
    await browser.waitUntil(async () => (await testId(browser, 'step2-summary').getText()).includes('3 panes selected'));
    await testId(browser, 'step2-save-preset').click();
    await typeInto(testId(browser, 'save-preset-name-input'), '  Side and stack  ');
    // The dialog may still be drawing itself again after the typing when the driver takes
    // hold of its button.
    await clickFresh(browser, () => testId(browser, 'save-preset-confirm'), 'the preset dialog\'s Save');
    await testId(browser, 'save-preset-confirm').waitForExist({ reverse: true });
    const presets = await app.invoke('layout_presets_list');
    assert.equal(presets.ok, true, JSON.stringify(presets));
    assert.deepEqual(presets.value.map((p) => p.name), ['Side and stack']);
    presetId = presets.value[0].id;
    const stored = JSON.parse(presets.value[0].layout_json);
    assert.deepEqual(stored.root.children.map((c) => c.type), ['pane', 'split']);

    await testId(browser, 'wizard-next').click();
    await waitForCliDetected(browser, 'claude');
    const claude = testId(browser, 'cli-card-claude');
    await claude.$('button[aria-label^="Increment"]').click();
    await claude.$('button[aria-label^="Increment"]').click();
    await testId(browser, 'cli-card-codex').$('button[aria-label^="Increment"]').click();
    await browser.waitUntil(async () => (await testId(browser, 'slots-progress-bar').getAttribute('aria-label')) === '3 of 3 slots filled');

    await claude.$('aria/Expand slot config').click();
    const second = testId(browser, 'cli-slot-claude-2');
    await second.waitForDisplayed();
    const models = await second.$$('select option');
    const lastModel = await models[models.length - 1].getValue();
    await second.$('select').selectByAttribute('value', lastModel);
    await typeInto(second.$('input'), 'web');
    await typeInto(claude.$('aria/Custom command (optional, overrides default)'), CUSTOM);
    await browser.waitUntil(async () => (await testId(browser, 'hive-name-input').getValue()) === 'meadow');
    await settle(browser);
    await app.screenshot('wizard-agents-step');

    await testId(browser, 'wizard-launch').click();
    await wizard.waitForDisplayed({ reverse: true, timeout: 20000 });
    await browser.waitUntil(async () => (await browser.$$('.hive-tab')).length === 1, { timeoutMsg: 'no hive tab after launch' });
    const hiveId = await browser.$('.hive-tab').getAttribute('data-hive-id');
    const slots = await app.invoke('hive_list_clis', { hiveId });
    assert.equal(slots.ok, true, JSON.stringify(slots));
    assert.deepEqual(
      slots.value.map((s) => [s.slot_index, s.cli_name, s.model_variant, s.working_dir, s.custom_command]),
      [
        [0, 'claude', null, null, CUSTOM],
        [1, 'claude', lastModel, 'web', CUSTOM],
        [2, 'codex', null, null, null],
      ],
    );
  });

  test('the next opening offers the saved preset in the layout step, and it can be removed there', async () => {
    const { browser } = app;
    await browser.$('button*=New Hive').click();
    const wizard = testId(browser, 'new-hive-wizard');
    await wizard.waitForDisplayed();
    await pickFolder(app, 'meadow', folder);
    const choice = testId(browser, `layout-choice-${presetId}`);
    await choice.waitForDisplayed({ timeoutMsg: 'the saved preset is not offered' });
    assert.equal(await textOf(browser, choice), 'Side and stack');
    await choice.click();
    await browser.waitUntil(async () => (await testId(browser, 'step2-summary').getText()).includes('3 panes selected'));
    assert.match(await testId(browser, 'step2-summary').getText(), /Source: recent/);

    await browser.$('aria/Delete preset Side and stack').click();
    await choice.waitForExist({ reverse: true });
    await browser.waitUntil(async () => (await app.invoke('layout_presets_list')).value?.length === 0, {
      timeoutMsg: 'the preset was not deleted',
    });

    // Progress is there, so closing asks first.
    await testId(browser, 'wizard-cancel').click();
    await browser.$('button=Discard').click();
    await wizard.waitForDisplayed({ reverse: true });
  });
});
