// Code navigation from the editor in the real program: F12 on a use moves the caret to
// the definition in the same file (with letters of several bytes before the caret), an
// imported name says it is defined elsewhere, and Ctrl+Shift+O lists the file's symbols
// to jump to.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { openHiveTab, settle, textOf } from '../lib/page.js';
import { startAppWithHive, useSignedInService } from '../lib/signed-in.js';

const EMAIL = 'navigator@example.com';
const HIVE = 'nav-hive';

useSignedInService(EMAIL, 'Code Navigator');

const SOURCE = [
  'import { readFile } from "node:fs";', // 1
  '',
  'export function fläche(seite: number): number {', // 3
  '  return seite * seite;',
  '}',
  '',
  'export class Wabe {', // 7
  '  größe = fläche(2);', // 8: "fläche" starts at column 11, byte column 13
  '  lies() {',
  '    return readFile;', // 10
  '  }',
  '}',
  '',
].join('\n');

describe('go to definition', () => {
  let secrets;
  let app;
  let root;

  before(async () => {
    ({ app, secrets, root } = await startAppWithHive({
      email: EMAIL,
      hive: { id: HIVE, name: 'Comb' },
      folder: 'comb',
      files: { 'src/wabe.ts': SOURCE },
    }));
  });

  after(async () => {
    await app?.close();
    await secrets?.stop();
  });

  const waitFor = (what, check, timeout = 20000) => app.browser.waitUntil(check, { timeout, interval: 150, timeoutMsg: `gave up waiting for ${what}` });
  const caretLine = () => app.browser.execute(() => document.querySelector('[data-testid="editor-pane"] .cm-activeLineGutter')?.textContent ?? null);
  const toasts = () => app.browser.execute(() => [...document.querySelectorAll('li[data-variant]')].map((t) => t.textContent).join('\n'));

  // The caret to a line and column (1-based) from the keyboard, as a user moves it.
  async function caretTo(line, column) {
    const { browser } = app;
    await browser.execute(() => document.querySelector('[data-testid="editor-pane"] .cm-content').focus());
    await browser.keys(['Control', 'Home']);
    for (let i = 1; i < line; i += 1) await browser.keys(['ArrowDown']);
    await browser.keys(['Home']);
    // Home goes to the first non-blank character of an indented line: go to its start.
    await browser.keys(['Home']);
    for (let i = 1; i < column; i += 1) await browser.keys(['ArrowRight']);
    await waitFor(`the caret on line ${line}`, async () => (await caretLine()) === String(line));
  }

  test('F12 on a call moves the caret to the definition', async () => {
    const { browser } = app;
    await openHiveTab(browser, HIVE);
    await browser.$('body').click();
    await browser.keys(['Control', 'p']);
    const input = browser.$('[data-testid="quick-open"] input');
    await input.waitForDisplayed({ timeout: 10000 });
    await input.setValue('wabe');
    await waitFor('the file row', async () => (await browser.execute(() => document.querySelector('[data-testid="quick-open"] .quick-open__item')?.id)) === 'qo-match::src/wabe.ts');
    await browser.keys(['Enter']);
    await browser.$('[data-testid="editor-pane"] .cm-editor').waitForDisplayed({ timeout: 20000 });

    // At the start of "fläche" in line 8, after "größe": the bytes run two ahead of the
    // characters there, and the character column read as bytes would name the "=".
    await caretTo(8, 11);
    await browser.keys(['F12']);
    await waitFor('the caret on the definition', async () => (await caretLine()) === '3');
    await settle(browser);
    await app.screenshot('go-to-definition');
  });

  test('F12 on an imported name says it is defined in another file', async () => {
    const { browser } = app;
    await caretTo(10, 12);
    await browser.keys(['F12']);
    await waitFor('the notice', async () => (await toasts()).includes('Could not find a same-file declaration for "readFile".'));
    assert.equal(await caretLine(), '10');
  });

  test('Ctrl+Shift+O lists the symbols of the file and Enter jumps to one', async () => {
    const { browser } = app;
    await browser.execute(() => document.querySelector('[data-testid="editor-pane"] .cm-content').focus());
    await browser.keys(['Control', 'Shift', 'o']);
    const navigator = browser.$('[data-testid="symbol-navigator"]');
    await navigator.waitForDisplayed({ timeout: 10000 });
    await waitFor('the symbols', async () => (await textOf(browser, navigator)).includes('Wabe'));
    assert.match(await textOf(browser, navigator), /typescript · \d+/);
    await browser.$('[data-testid="symbol-navigator"] input').setValue('lies');
    await waitFor('one symbol left', async () =>
      (await browser.execute(() => [...document.querySelectorAll('#symbol-navigator-list [role="option"]')].map((o) => o.id))).length === 1);
    await settle(browser);
    await app.screenshot('symbol-navigator');
    await browser.keys(['Enter']);
    await navigator.waitForDisplayed({ reverse: true, timeout: 10000 });
    await waitFor('the caret on lies()', async () => (await caretLine()) === '9');
  });
});
