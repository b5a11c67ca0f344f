// "Open recent Hive" in the real program: a hive that the backend lists among the
// recent ones shows up in the palette when it opens, and choosing it opens the hive.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { runFromPalette } from '../lib/page.js';
import { startSignedInApp } from '../lib/signed-in.js';

const HIVE = 'recent-orchard';

let signedIn;
let app;

before(async () => {
  signedIn = await startSignedInApp('recent@example.com', 'Recent Opener');
  app = signedIn.app;
});

after(async () => {
  await signedIn?.close();
});

test('a recent hive added after start-up is offered by the palette and opens', async () => {
  const { browser } = app;
  const folder = path.join(app.home.root, 'projects', 'orchard');
  mkdirSync(folder, { recursive: true });
  const made = await app.invoke('hive_create', { input: { id: HIVE, name: 'Orchard', path: folder, color: 'lime' } });
  assert.equal(made.ok, true, JSON.stringify(made));
  const added = await app.invoke('recent_hives_add', { input: { hive_id: HIVE, path: folder, name: 'Orchard', color: 'lime' } });
  assert.equal(added.ok, true, JSON.stringify(added));

  await runFromPalette(browser, 'open recent orchard', `hive.open-recent.${HIVE}`);

  await browser.$(`.hive-tab[data-hive-id="${HIVE}"]`).waitForDisplayed({ timeout: 15000 });
  await browser.$(`[data-dockview-host][data-hive-id="${HIVE}"]`).waitForDisplayed({ timeout: 15000 });
  await app.screenshot('open-recent-hive');
});
