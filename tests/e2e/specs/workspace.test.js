// A hive's workspace in the real program, signed in against the service stand-in: the
// grid opens with four terminals, Ctrl+K finds "Split right" by a fuzzy query and adds a
// pane, the layout is stored and comes back after a restart, and a binding written to
// keybindings.json through write_user_bindings is in force at the next start.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { makeHome, startApp } from '../lib/app.js';
import { startSecretService } from '../lib/secrets.js';
import { createService } from '../../../service/src/server.js';

const serviceUrl = new URL(process.env.QUELLORN_SERVICE_URL ?? 'http://127.0.0.1:47810');
const EMAIL = 'panes@example.com';
const PASSWORD = 'a long enough password';
const HIVE = 'ws-hive';

let service;
let serviceData;

before(async () => {
  serviceData = mkdtempSync(path.join(os.tmpdir(), 'quellorn-e2e-service-'));
  service = createService({ dataDir: serviceData, log: () => {} });
  const base = await service.listen(Number(serviceUrl.port));
  const answer = await fetch(`${base}/v1/auth/sign-up/email`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: EMAIL, password: PASSWORD, name: 'Pane Keeper' }),
  });
  assert.equal(answer.status, 200);
});

after(async () => {
  await service?.close();
  rmSync(serviceData, { recursive: true, force: true });
});

async function signIn(browser) {
  await browser.$('#login-email').waitForDisplayed({ timeout: 20000 });
  await browser.$('#login-email').setValue(EMAIL);
  await browser.$('#login-password').setValue(PASSWORD);
  await browser.$('button=Sign in').click();
  await browser.$('header.titlebar').waitForDisplayed({ timeout: 20000 });
}

const paneTitles = (browser) =>
  browser.execute(
    (id) => [...document.querySelectorAll(`[data-dockview-host][data-hive-id="${id}"] .dv-tab`)].map((t) => t.textContent.trim()),
    HIVE,
  );

async function storedPaneIds(app) {
  const hive = await app.invoke('hive_get', { id: HIVE });
  assert.equal(hive.ok, true, JSON.stringify(hive));
  if (!hive.value.layout_json) return [];
  return Object.keys(JSON.parse(hive.value.layout_json).panels ?? {});
}

async function showHive(browser) {
  const tab = browser.$(`.hive-tab[data-hive-id="${HIVE}"]`);
  await tab.waitForDisplayed({ timeout: 20000 });
  await tab.click();
  await browser.$(`[data-dockview-host][data-hive-id="${HIVE}"]`).waitForDisplayed({ timeout: 20000 });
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
    await signIn(browser);
    await showHive(browser);
    await browser.waitUntil(async () => (await paneTitles(browser)).length === 4, { timeout: 15000 });
    assert.deepEqual((await paneTitles(browser)).sort(), ['Terminal 1', 'Terminal 2', 'Terminal 3', 'Terminal 4']);

    await browser.$('body').click();
    await browser.keys(['Control', 'k']);
    const input = browser.$('input[placeholder="Type a command…"]');
    await input.waitForDisplayed({ timeout: 5000 });
    await input.setValue('splt rgt');
    await browser.$('#cmd-panes\\.split-right').waitForDisplayed({ timeout: 5000 });
    await browser.keys(['Enter']);
    await input.waitForDisplayed({ reverse: true, timeout: 5000 });
    await browser.waitUntil(async () => (await paneTitles(browser)).length === 5, { timeout: 5000 });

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
    await app.close({ keepHome: true });
    app = await startApp({ home, secretService: secrets });
    const { browser } = app;
    await browser.$('header.titlebar').waitForDisplayed({ timeout: 20000 });
    await showHive(browser);
    await browser.waitUntil(async () => (await paneTitles(browser)).length === 5, { timeout: 15000 });

    await browser.$('body').click();
    await browser.keys(['Control', 'Shift', 'y']);
    await browser.waitUntil(async () => (await paneTitles(browser)).length === 6, { timeout: 5000 });
    await browser.waitUntil(async () => (await storedPaneIds(app)).length === 6, { timeout: 5000 });
    await app.screenshot('workspace-after-restart');
  });
});
