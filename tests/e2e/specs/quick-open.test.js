// Quick open in the real program, from the keyboard alone: Ctrl+P finds a file of the
// hive by a fuzzy name and opens it in the editor; ":" goes to a line and "@" to a symbol
// of the file in the editor; files made or deleted on disk come and go in the list.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { openHiveTab, settle, textOf } from '../lib/page.js';
import { startAppWithHive, useSignedInService } from '../lib/signed-in.js';

const EMAIL = 'opener@example.com';
const HIVE = 'open-hive';

useSignedInService(EMAIL, 'Quick Opener');

const FLOWERS = [
  'export interface Flower {',   // 1
  '  name: string;',
  '}',
  '',
  'export function pollinate(flower: Flower): string {', // 5
  '  return `pollinated ${flower.name}`;',
  '}',
  '',
  'export const garden: Flower[] = [{ name: "rose" }];', // 9
  '',
].join('\n');

describe('quick open', () => {
  let secrets;
  let app;
  let root;
  const file = (name) => path.join(root, name);

  before(async () => {
    ({ app, secrets, root } = await startAppWithHive({
      email: EMAIL,
      hive: { id: HIVE, name: 'Meadow' },
      folder: 'meadow',
      files: {
        'lib/flowers.ts': FLOWERS,
        'src/bees/hive.ts': 'export const bees = 3;\n',
        'src/bees/flight.ts': 'export const speed = 7;\n',
        'docs/flow.md': '# Flow\n',
        '.gitignore': 'build/\n',
        'build/flowers.js': 'ignored\n',
      },
    }));
  });

  after(async () => {
    await app?.close();
    await secrets?.stop();
  });

  const waitFor = (what, check, timeout = 20000) => app.browser.waitUntil(check, { timeout, interval: 150, timeoutMsg: `gave up waiting for ${what}` });
  const dialog = () => app.browser.$('[data-testid="quick-open"]');
  const input = () => app.browser.$('[data-testid="quick-open"] input.quick-open__input');
  const rows = () =>
    app.browser.execute(() =>
      [...document.querySelectorAll('[data-testid="quick-open"] .quick-open__item')].map((li) => li.id.replace(/^qo-/, '')));
  const editorFile = () =>
    app.browser.execute(() => document.querySelector('[data-testid="editor-pane"] .quellorn-editor-root:not([hidden])')?.dataset.filePath ?? null);
  // The gutter marks the caret's line.
  const caretLine = () => app.browser.execute(() => document.querySelector('[data-testid="editor-pane"] .cm-activeLineGutter')?.textContent ?? null);
  const editorHasFocus = () => app.browser.execute(() => document.activeElement?.classList.contains('cm-content') ?? false);

  async function quickOpen(query, expectFirst) {
    await app.browser.keys(['Control', 'p']);
    await input().waitForDisplayed({ timeout: 10000 });
    await input().setValue(query);
    if (expectFirst === undefined) return;
    const matches = (row) => (expectFirst instanceof RegExp ? expectFirst.test(row ?? '') : row === expectFirst);
    await waitFor(`the first row ${expectFirst}`, async () => matches((await rows())[0])).catch(async (error) => {
      throw new Error(`${error.message}; rows: ${JSON.stringify(await rows())}`);
    });
  }

  test('Ctrl+P finds a file by a fuzzy name and Enter opens it', async () => {
    const { browser } = app;
    await openHiveTab(browser, HIVE);
    await browser.$('body').click();
    // One typo inside the name; the ignored build output is not listed.
    await quickOpen('flowres', 'match::lib/flowers.ts');
    assert.ok(!(await rows()).includes('match::build/flowers.js'), `ignored files listed: ${await rows()}`);
    // Ranked in the worker the page starts from the program's own scheme, under its security policy.
    assert.ok((await browser.execute(() => performance.getEntriesByName('quick-open:rank').length)) > 0, 'no query was ranked in the worker');
    await settle(browser);
    await app.screenshot('quick-open-files');
    await browser.keys(['Enter']);
    await dialog().waitForDisplayed({ reverse: true, timeout: 10000 });
    await waitFor('the editor to show flowers.ts', async () => (await editorFile()) === file('lib/flowers.ts'));
    // The opened file takes the keyboard: keys typed next go into it.
    await waitFor('the editor to take the keyboard', editorHasFocus);

    // Opened once, it leads the list of an empty query as a recent file.
    await browser.keys(['Control', 'p']);
    await input().waitForDisplayed({ timeout: 10000 });
    await waitFor('the recent file', async () => (await rows())[0] === 'recent::lib/flowers.ts');
    assert.match(await textOf(browser, dialog()), /recent/);
    await browser.keys(['Escape']);
    await dialog().waitForDisplayed({ reverse: true, timeout: 10000 });
  });

  test('":" goes to a line and "@" to a symbol of the file in the editor', async () => {
    const { browser } = app;
    await browser.execute(() => document.querySelector('[data-testid="editor-pane"] .cm-content').focus());
    await quickOpen(':6:3', 'line::6::3');
    assert.match(await textOf(browser, dialog()), new RegExp(`Go to line 6:3 in ${file('lib/flowers.ts')}`));
    await browser.keys(['Enter']);
    await waitFor('the caret on line 6', async () => (await caretLine()) === '6');
    assert.equal(await editorHasFocus(), true);

    await quickOpen('@garden', /^symbol::9::\d+::garden$/);
    await settle(browser);
    await app.screenshot('quick-open-symbols');
    await browser.keys(['Enter']);
    await waitFor('the caret on line 9', async () => (await caretLine()) === '9');

    // Arrows move through the symbols; Enter takes the one selected.
    await quickOpen('@', /^symbol::1::\d+::Flower$/);
    await browser.keys(['ArrowDown']);
    await browser.keys(['Enter']);
    await waitFor('the caret on line 5', async () => (await caretLine()) === '5');
  });

  test('files made and deleted on disk come and go in the list', async () => {
    const { browser } = app;
    writeFileSync(file('docs/flowerbed.md'), '# Beds\n');
    await quickOpen('flowerbed');
    await waitFor('the new file', async () => (await rows())[0] === 'match::docs/flowerbed.md', 10000);
    await browser.keys(['Escape']);
    rmSync(file('lib/flowers.ts'));
    await quickOpen('flowers');
    await waitFor('the deleted file to leave', async () => !(await rows()).some((r) => r.endsWith('lib/flowers.ts')), 10000);
    // Gone from the recent files too, which are now empty.
    await browser.keys(['Control', 'a']);
    await browser.keys(['Backspace']);
    await waitFor('no recent files', async () => (await rows()).length === 0).catch(async (error) => {
      throw new Error(`${error.message}; rows: ${JSON.stringify(await rows())}, input ${JSON.stringify(await input().getValue())}`);
    });
    assert.match(await textOf(browser, dialog()), /No recently opened files yet\. Start typing to search\./);
    await browser.keys(['Escape']);
  });
});
