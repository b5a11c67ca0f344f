// "Open recent Hive" in the real program: a hive that the backend lists among the
// recent ones shows up in the palette when it opens, and choosing it opens the hive.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { makeHome, startApp } from '../lib/app.js';
import { startSecretService } from '../lib/secrets.js';
import { signIn, startServiceWithAccount } from '../lib/signed-in.js';

const EMAIL = 'recent@example.com';
const HIVE = 'recent-orchard';

let service;
let secrets;
let app;

before(async () => {
  service = await startServiceWithAccount(EMAIL, 'Recent Opener');
  const home = makeHome();
  secrets = await startSecretService(home);
  app = await startApp({ home, secretService: secrets });
  await signIn(app.browser, EMAIL);
});

after(async () => {
  await app?.close();
  await secrets?.stop();
  await service?.close();
});

test('a recent hive added after start-up is offered by the palette and opens', async () => {
  const { browser } = app;
  const folder = path.join(app.home.root, 'projects', 'orchard');
  mkdirSync(folder, { recursive: true });
  const made = await app.invoke('hive_create', { input: { id: HIVE, name: 'Orchard', path: folder, color: 'lime' } });
  assert.equal(made.ok, true, JSON.stringify(made));
  const added = await app.invoke('recent_hives_add', { input: { hive_id: HIVE, path: folder, name: 'Orchard', color: 'lime' } });
  assert.equal(added.ok, true, JSON.stringify(added));

  await browser.$('body').click();
  await browser.keys(['Control', 'k']);
  const input = browser.$('input[placeholder="Type a command…"]');
  await input.waitForDisplayed({ timeout: 5000 });
  await input.setValue('open recent orchard');
  await browser.$(`#cmd-hive\\.open-recent\\.${HIVE}`).waitForDisplayed({ timeout: 5000 });
  await browser.keys(['Enter']);
  await input.waitForDisplayed({ reverse: true, timeout: 5000 });

  await browser.$(`.hive-tab[data-hive-id="${HIVE}"]`).waitForDisplayed({ timeout: 15000 });
  await browser.$(`[data-dockview-host][data-hive-id="${HIVE}"]`).waitForDisplayed({ timeout: 15000 });
  await app.screenshot('open-recent-hive');
});
