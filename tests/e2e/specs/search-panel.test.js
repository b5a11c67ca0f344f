// The search panel in the real program: a query typed in the panel finds hits in the
// hive's files, grouped by file; a hit opens its file in the editor; Replace All rewrites
// the files on disk after its prompt, leaving a file with unsaved editor changes alone.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { clickInPage, openHiveTab, runFromPalette, settle, textOf } from '../lib/page.js';
import { startAppWithHive, useSignedInService } from '../lib/signed-in.js';

const EMAIL = 'finder@example.com';
const HIVE = 'search-hive';

useSignedInService(EMAIL, 'Pattern Finder');

const inGrid = (selector) => `[data-dockview-host][data-hive-id="${HIVE}"] ${selector}`;

describe('search panel', () => {
  let secrets;
  let app;
  let root;
  const file = (name) => path.join(root, name);

  before(async () => {
    ({ app, secrets, root } = await startAppWithHive({
      email: EMAIL,
      hive: { id: HIVE, name: 'Garden' },
      folder: 'garden',
      files: {
        'src/bees.ts': 'const bee = 1;\nexport function count(bee: number) {\n  return bee + 1;\n}\n',
        'notes.md': '# Bees 🐝\n\nA bee visits flowers.\r\nNo match here.\r\n',
        'other.txt': 'nothing to find\n',
      },
    }));
  });

  after(async () => {
    await app?.close();
    await secrets?.stop();
  });

  const waitFor = (what, check) => app.browser.waitUntil(check, { timeout: 20000, timeoutMsg: `gave up waiting for ${what}` });
  const groups = () =>
    app.browser.execute((sel) => [...document.querySelectorAll(sel)].map((b) => b.getAttribute('data-search-file')), inGrid('[data-search-file]'));
  const progressText = () =>
    app.browser.execute((sel) => document.querySelector(sel)?.textContent ?? '', inGrid('.search-panel [aria-live="polite"]'));
  const hits = () =>
    app.browser.execute((sel) => [...document.querySelectorAll(sel)].map((b) => b.getAttribute('data-search-hit')).sort(), inGrid('[data-search-hit]'));

  test('a typed query shows its hits grouped by file, and a hit opens its file', async () => {
    const { browser } = app;
    await openHiveTab(browser, HIVE);
    await runFromPalette(browser, 'find in hive', 'search.find');
    const input = browser.$(inGrid('.search-panel input[aria-label="Search"]'));
    await input.waitForDisplayed({ timeout: 20000 });
    await input.setValue('bee');
    // Case-insensitive by default: "Bees" in the heading counts too.
    await waitFor('the totals', async () => (await progressText()) === '5 results in 2 files');
    // The list is virtualised and the pane small: closed groups show every file.
    await clickInPage(browser, browser.$(inGrid('.search-panel button[data-search-action="collapse-all"]')));
    await waitFor('both files', async () => (await groups()).length === 2);
    assert.deepEqual((await groups()).sort(), ['notes.md', 'src/bees.ts']);
    await clickInPage(browser, browser.$(inGrid('[data-search-file="src/bees.ts"]')));
    await waitFor('the hits of bees.ts', async () => (await hits()).length === 3);
    assert.deepEqual(await hits(), ['src/bees.ts:1', 'src/bees.ts:2', 'src/bees.ts:3']);
    await settle(browser);
    await app.screenshot('search-panel-results');

    // Match case: the heading's "Bees" drops out.
    await clickInPage(browser, browser.$(inGrid('.search-panel button[aria-label="Match case"]')));
    await waitFor('the case-sensitive totals', async () => (await progressText()) === '4 results in 2 files');
    // The new search opened both files again: close notes.md so the hits of bees.ts fit.
    await clickInPage(browser, browser.$(inGrid('[data-search-file="notes.md"]')));
    await waitFor('the hits of bees.ts alone', async () => (await hits()).length === 3);

    await clickInPage(browser, browser.$(inGrid('[data-search-hit="src/bees.ts:3"]')));
    await browser.$(inGrid('.cm-editor')).waitForDisplayed({ timeout: 20000 });
    await waitFor('the editor to show bees.ts', async () =>
      (await browser.execute(() => document.querySelector('.cm-content')?.textContent ?? '')).includes('return bee + 1;'));
    await settle(browser);
    await app.screenshot('search-panel-hit-opened');
  });

  test('Replace All rewrites the files on disk after its prompt', async () => {
    const { browser } = app;
    // Ctrl+Shift+H, pressed while typing in the editor the hit opened, brings the search
    // pane back in front of the editor, with the focus on the replacement.
    await waitFor('the focus in the editor', () => browser.execute(() => document.activeElement?.classList.contains('cm-content') ?? false));
    await browser.keys(['Control', 'Shift', 'h']);
    const replace = browser.$(inGrid('.search-panel input[aria-label="Replace"]'));
    await replace.waitForDisplayed({ timeout: 20000 });
    await waitFor('the focus on the replacement', () =>
      browser.execute(() => document.activeElement?.getAttribute('aria-label') === 'Replace'));
    await replace.setValue('wasp');
    await clickInPage(browser, browser.$(inGrid('.search-panel button[data-search-action="replace-all"]')));
    const dialog = browser.$('[role="dialog"]');
    await dialog.waitForDisplayed({ timeout: 10000 });
    assert.match(await textOf(browser, dialog), /Replace bee with wasp in 4 matches across 2 files\./);
    await settle(browser);
    await app.screenshot('search-panel-replace-all');
    await clickInPage(browser, dialog.$('button[data-search-action="confirm-replace-all"]'));
    await waitFor('the files to change on disk', () => readFileSync(file('src/bees.ts'), 'utf8').includes('wasp'));
    assert.equal(readFileSync(file('src/bees.ts'), 'utf8'), 'const wasp = 1;\nexport function count(wasp: number) {\n  return wasp + 1;\n}\n');
    assert.equal(readFileSync(file('notes.md'), 'utf8'), '# Bees 🐝\n\nA wasp visits flowers.\r\nNo match here.\r\n');
    // The search runs again and finds nothing left.
    await waitFor('no results', async () => (await textOf(browser, browser.$(inGrid('.search-panel')))).includes('No results.'));
  });
});
