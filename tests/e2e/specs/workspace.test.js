// A hive's workspace in the real program, signed in against the service stand-in: the
// grid opens with four terminals, Ctrl+K finds "Split right" by a fuzzy query and adds a
// pane, the layout is stored and comes back after a restart, and a binding written to
// keybindings.json through write_user_bindings is in force at the next start.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { makeHome, startApp } from '../lib/app.js';
import { openHiveTab, paneTitles, runFromPalette } from '../lib/page.js';
import { startSecretService } from '../lib/secrets.js';
import { signIn, useSignedInService, waitForMainScreen } from '../lib/signed-in.js';

const EMAIL = 'panes@example.com';
const HIVE = 'ws-hive';
const OTHER = 'ws-other';

useSignedInService(EMAIL, 'Pane Keeper');

async function storedPaneIds(app) {
  const hive = await app.invoke('hive_get', { id: HIVE });
  assert.equal(hive.ok, true, JSON.stringify(hive));
  if (!hive.value.layout_json) return [];
  return Object.keys(JSON.parse(hive.value.layout_json).panels ?? {});
}

describe('workspace: pane grid, palette and key bindings', () => {
  let home;
  let secrets;
  let app;

  before(async () => {
    home = makeHome();
    secrets = await startSecretService(home);
    mkdirSync(path.join(home.root, 'projects', 'grid'), { recursive: true });
  });

  after(async () => {
    await app?.close();
    await secrets?.stop();
  });

  test('a new hive opens with four terminals; the palette splits it and the layout is stored', async () => {
    app = await startApp({ home, secretService: secrets });
    const { browser } = app;
    const made = await app.invoke('hive_create', {
      input: { id: HIVE, name: 'Grid', path: path.join(home.root, 'projects', 'grid'), color: 'jade' },
    });
    assert.equal(made.ok, true, JSON.stringify(made));
    await signIn(browser, EMAIL);
    await openHiveTab(browser, HIVE);
    await browser.waitUntil(async () => (await paneTitles(browser, HIVE)).length === 4, { timeout: 15000 });
    assert.deepEqual((await paneTitles(browser, HIVE)).sort(), ['Terminal 1', 'Terminal 2', 'Terminal 3', 'Terminal 4']);

    await runFromPalette(browser, 'splt rgt', 'panes.split-right');
    await browser.waitUntil(async () => (await paneTitles(browser, HIVE)).length === 5, { timeout: 5000 });

    await browser.waitUntil(async () => (await storedPaneIds(app)).length === 5, { timeout: 5000 });
    const ids = await storedPaneIds(app);
    assert.ok(ids.some((id) => id.startsWith(`${HIVE}:terminal:split:`)), ids.join(','));
    await app.screenshot('workspace-panes');

    const written = await app.invoke('write_user_bindings', {
      bindings: [{ id: 'user.split-down', command: 'panes.split-down', chord: 'Mod+Shift+Y' }],
    });
    assert.equal(written.ok, true, JSON.stringify(written));
    const file = path.join(home.env.XDG_CONFIG_HOME, 'quellorn', 'keybindings.json');
    assert.equal(
      readFileSync(file, 'utf8'),
      '[\n  {\n    "id": "user.split-down",\n    "command": "panes.split-down",\n    "chord": "Mod+Shift+Y"\n  }\n]',
    );
  });

  test('after a restart the layout comes back and the user binding is in force', async () => {
    // A second hive, whose grid is made hidden at the next start (the first stays current).
    mkdirSync(path.join(home.root, 'projects', 'other'), { recursive: true });
    const other = await app.invoke('hive_create', {
      input: { id: OTHER, name: 'Other', path: path.join(home.root, 'projects', 'other'), color: 'teal' },
    });
    assert.equal(other.ok, true, JSON.stringify(other));
    await app.close({ keepHome: true });
    app = await startApp({ home, secretService: secrets });
    const { browser } = app;
    await waitForMainScreen(browser);
    await openHiveTab(browser, HIVE);
    await browser.waitUntil(async () => (await paneTitles(browser, HIVE)).length === 5, { timeout: 15000 });

    await browser.$('body').click();
    await browser.keys(['Control', 'Shift', 'y']);
    await browser.waitUntil(async () => (await paneTitles(browser, HIVE)).length === 6, { timeout: 5000 });
    await browser.waitUntil(async () => (await storedPaneIds(app)).length === 6, { timeout: 5000 });
    await app.screenshot('workspace-after-restart');
  });

  test('a grid made while its hive was hidden shows its panes evenly', async () => {
    const { browser } = app;
    await browser.$(`.hive-tab[data-hive-id="${OTHER}"]`).click();
    const host = browser.$(`[data-dockview-host][data-hive-id="${OTHER}"]`);
    await host.waitForDisplayed({ timeout: 20000 });
    const widths = () =>
      browser.execute(
        (id) => [...document.querySelectorAll(`[data-dockview-host][data-hive-id="${id}"] .dv-groupview`)].map((g) => g.getBoundingClientRect().width),
        OTHER,
      );
    await browser.waitUntil(async () => (await widths()).length === 4, { timeout: 15000, timeoutMsg: 'the hidden hive did not get four panes' });
    const seen = await widths();
    assert.ok(Math.min(...seen) > 0.8 * Math.max(...seen), `uneven pane widths: ${seen.join(', ')}`);
    // The first hive's terminals no longer hold the keyboard.
    const activeInFirst = await browser.execute(
      (id) => document.querySelector(`[data-dockview-host][data-hive-id="${id}"]`)?.contains(document.activeElement) ?? false,
      HIVE,
    );
    assert.equal(activeInFirst, false);
  });
});
