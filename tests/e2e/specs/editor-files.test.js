// The file tree and the code editor in the real program, signed in against the service
// stand-in: folders expand, a file opens in a tab, is edited and saved to disk, entries
// are renamed, created and deleted to the trash from the tree, files written by a shell
// appear, a file changed on disk reloads (clean) or asks (dirty), and the tabs and the
// cursor come back after a restart.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { Key } from 'webdriverio';
import { startApp } from '../lib/app.js';
import { clickInPage, openHiveTab, settle, testId } from '../lib/page.js';
import { terminalsOf, typeInto } from '../lib/terminals.js';
import { startAppWithHive, useSignedInService, waitForMainScreen } from '../lib/signed-in.js';

const EMAIL = 'files@example.com';
const HIVE = 'files-hive';

useSignedInService(EMAIL, 'File Keeper');

const rowSelector = (p) => `[data-testid="file-tree"] [data-testid="tree-row"][data-path="${p}"]`;
const row = (browser, p) => browser.$(rowSelector(p));
const editorText = (browser) =>
  browser.execute(() => {
    const content = document.querySelector('[data-testid="editor-pane"] .cm-content');
    return content ? [...content.querySelectorAll('.cm-line')].map((l) => l.textContent).join('\n') : null;
  });
const tabPaths = (browser) =>
  browser.execute(() => [...document.querySelectorAll('[data-testid="editor-tab"]')].map((t) => [t.dataset.path, t.getAttribute('aria-selected')]));

async function waitFor(browser, check, what, timeout = 15000) {
  await browser.waitUntil(check, { timeout, interval: 150, timeoutMsg: what });
}

async function waitForEditor(browser, file, text) {
  await waitFor(
    browser,
    async () =>
      (await browser.execute(
        (f) => document.querySelector('[data-testid="editor-pane"] .quellorn-editor-root')?.dataset.filePath === f,
        file,
      )) && (await editorText(browser)) === text,
    `the editor never showed ${file} with ${JSON.stringify(text)}; it shows ${JSON.stringify(await editorText(browser))}`,
  );
}

// Types into the focused element, each key down and up before the next, so repeated
// characters are all typed. WebKit's driver presses no Shift for capitals: names here are
// lower case.
async function type(browser, text) {
  const keys = browser.action('key');
  for (const key of text) keys.down(key).up(key);
  await keys.perform();
}

// The focused editor's caret as [line index, column], read from the page's selection; null
// while the editor does not hold the focus.
const caretInEditor = (browser) =>
  browser.execute(() => {
    const content = document.querySelector('[data-testid="editor-pane"] .cm-content');
    const selection = window.getSelection();
    if (!content || document.activeElement !== content || !selection || selection.rangeCount === 0) return null;
    const line = (selection.focusNode instanceof Element ? selection.focusNode : selection.focusNode?.parentElement)?.closest('.cm-line');
    if (!line) return null;
    const before = document.createRange();
    before.setStart(line, 0);
    before.setEnd(selection.focusNode, selection.focusOffset);
    return [[...content.querySelectorAll('.cm-line')].indexOf(line), before.toString().length];
  });

const focusEditor = (browser) => browser.execute(() => document.querySelector('[data-testid="editor-pane"] .cm-content').focus());

// Puts the cursor at the end of the document and types, as the user does.
async function typeAtEnd(browser, text) {
  await focusEditor(browser);
  await browser.keys(['Control', 'End']);
  await type(browser, text);
}

// Clicks a tree row. The list draws its rows again as entries change, so a row found a
// moment ago may be gone by the click: it is looked up again until the click lands.
async function clickRow(browser, p) {
  await waitFor(
    browser,
    async () => {
      try {
        await row(browser, p).click();
        return true;
      } catch (error) {
        if (/stale element/i.test(String(error?.message))) return false;
        throw error;
      }
    },
    `the row of ${p} never took a click`,
    10000,
  );
}

// Waits until the tree has no row of `p`. Looked up by script: a row removed while the
// driver takes hold of it fails the driver's own lookup with a stale element.
async function waitForRowGone(browser, p) {
  await waitFor(
    browser,
    () => browser.execute((sel) => !document.querySelector(sel), rowSelector(p)),
    `the row of ${p} is still in the tree`,
    10000,
  );
}

// Clicks the row of `p` until it holds the keyboard, so that keys pressed next reach the
// tree: the row can be drawn anew while the watch's refresh of its folder lands.
async function focusRow(browser, p) {
  await waitFor(
    browser,
    async () => {
      await clickRow(browser, p);
      return browser.execute((sel) => document.activeElement?.matches(sel) ?? false, rowSelector(p));
    },
    `the row of ${p} never kept the keyboard`,
    10000,
  );
}

async function rightClick(browser, element) {
  await element.waitForDisplayed({ timeout: 10000 });
  await element.click({ button: 'right' });
  await testId(browser, 'file-tree-menu').waitForDisplayed({ timeout: 5000 });
}

// Clicks the button or menu item inside `scope` whose own text is `text`, once it is there.
async function clickText(browser, scope, text) {
  await waitFor(
    browser,
    () =>
      browser.execute(
        (sel, t) => {
          const hit = [...document.querySelectorAll(`${sel} button, ${sel} [role="menuitem"]`)].find(
            (b) => b.textContent.trim() === t || b.querySelector('span')?.textContent === t,
          );
          if (!hit || hit.disabled) return false;
          hit.click();
          return true;
        },
        scope,
        text,
      ),
    `no "${text}" in ${scope}`,
    5000,
  );
}

const menuItem = (browser, label) => clickText(browser, '[data-testid="file-tree-menu"]', label);

// Types a name into the focused name input (its text selected, so typing replaces it).
// WebDriver's own clearing would take the focus away, which cancels the naming.
async function nameEntry(browser, name) {
  const input = browser.$('[data-testid="file-tree"] .tree-row__rename-input');
  await input.waitForDisplayed({ timeout: 5000 });
  await waitFor(browser, () => browser.execute(() => document.activeElement?.classList.contains('tree-row__rename-input')), 'the name input never took the focus', 5000);
  await type(browser, name);
  await browser.keys(['Enter']);
}

// Clicks `element` while `key` (Shift or Ctrl) is held; the key is let go after the click.
async function clickHolding(browser, key, element) {
  const target = await element;
  await target.waitForDisplayed({ timeout: 10000 });
  await browser.actions([
    browser.action('key').down(key).pause(10).pause(10).pause(10).up(key),
    browser.action('pointer').pause(10).move({ origin: target }).down().up(),
  ]);
}

// Shows the Explorer, unless an earlier step left it open.
async function showExplorer(browser) {
  if (!(await browser.$('[data-testid="file-tree"]').isDisplayed())) {
    await browser.$('nav[aria-label="Feature panels"] button[aria-label="Explorer"]').click();
  }
}

const selectedRows = (browser) =>
  browser.execute(() =>
    [...document.querySelectorAll('[data-testid="file-tree"] [data-testid="tree-row"][aria-selected="true"]')].map((r) => r.dataset.path),
  );

describe('file tree and editor', () => {
  let home;
  let secrets;
  let app;
  let root;

  before(async () => {
    ({ app, home, secrets, root } = await startAppWithHive({
      email: EMAIL,
      hive: { id: HIVE, name: 'Bees' },
      folder: 'bees',
      dirs: ['docs'],
      files: {
        'README.md': '# Bees\n',
        'src/app.ts': 'export const hive = 1;\n',
        'src/lib/util.ts': 'export function buzz() {}\n',
        '.hidden': 'not shown\n',
      },
      openTab: true,
    }));
  });

  after(async () => {
    await app?.close();
    await secrets?.stop();
  });

  test('the explorer shows the hive folder; a folder expands and a file opens, is edited and saved', async () => {
    const { browser } = app;
    await browser.$('nav[aria-label="Feature panels"] button[aria-label="Explorer"]').click();
    await row(browser, path.join(root, 'src')).waitForDisplayed({ timeout: 15000 });
    const names = await browser.execute(() =>
      [...document.querySelectorAll('[data-testid="file-tree"] [data-testid="tree-row"]')].map((r) => r.textContent),
    );
    assert.deepEqual(names, ['docs', 'src', 'README.md']);

    await clickRow(browser, path.join(root, 'src'));
    await row(browser, path.join(root, 'src', 'app.ts')).waitForDisplayed({ timeout: 10000 });
    await clickRow(browser, path.join(root, 'src', 'lib'));
    await row(browser, path.join(root, 'src', 'lib', 'util.ts')).waitForDisplayed({ timeout: 10000 });
    const folds = await app.invoke('file_tree_state_list', { hiveId: HIVE });
    assert.deepEqual(folds.value.map((f) => f.path).sort(), [path.join(root, 'src'), path.join(root, 'src', 'lib')]);

    const file = path.join(root, 'src', 'app.ts');
    await row(browser, file).doubleClick();
    await waitForEditor(browser, file, 'export const hive = 1;\n');
    await app.screenshot('editor-files-tree-and-editor');

    await typeAtEnd(browser, 'let bees = 2;');
    await waitFor(browser, async () => (await browser.$('[data-testid="editor-tab"][aria-label="app.ts, unsaved changes"]').isExisting()), 'no dirty mark on the tab');
    await browser.keys(['Control', 's']);
    await waitFor(browser, async () => readFileSync(file, 'utf8') === 'export const hive = 1;\nlet bees = 2;', `the file holds ${JSON.stringify(readFileSync(file, 'utf8'))}`);
    await waitFor(browser, async () => (await browser.$('[data-testid="editor-tab"][aria-label="app.ts"]').isExisting()), 'the dirty mark stayed after saving');
  });

  test('a file dragged onto a folder moves there on disk', async () => {
    const { browser } = app;
    await showExplorer(browser);
    const box = path.join(root, 'box');
    mkdirSync(box);
    const dragged = path.join(root, 'moved.txt');
    writeFileSync(dragged, 'moving\n');
    // A new entry shows as a file until its folder is read again; only folders take drops.
    await waitFor(browser, async () => (await row(browser, box).getAttribute('aria-expanded')) === 'false', 'the new folder never showed as a folder');
    await row(browser, dragged).waitForDisplayed({ timeout: 10000 });

    await browser
      .action('pointer')
      .move({ origin: row(browser, dragged) })
      .down()
      .move({ origin: 'pointer', x: 0, y: 10, duration: 100 })
      .move({ origin: row(browser, box), duration: 400 })
      .move({ origin: row(browser, box), x: 2, y: 1, duration: 100 })
      .up()
      .perform();
    await waitFor(browser, async () => existsSync(path.join(box, 'moved.txt')), 'the dropped file never reached the folder');
    assert.equal(existsSync(dragged), false);
    assert.equal(readFileSync(path.join(box, 'moved.txt'), 'utf8'), 'moving\n');
    await waitForRowGone(browser, dragged);
    // Opened again should a refresh of the hive's folder have drawn it anew mid-click.
    const moved = path.join(box, 'moved.txt');
    await waitFor(
      browser,
      async () => {
        if ((await row(browser, box).getAttribute('aria-expanded')) !== 'true') await clickRow(browser, box);
        return browser.execute((sel) => document.querySelector(sel) !== null, rowSelector(moved));
      },
      'the moved file never showed in its folder',
      10000,
    );
    await row(browser, moved).waitForDisplayed({ timeout: 10000 });
  });

  test('the tree creates a file and a folder, renames, and deletes to the trash after asking', async () => {
    const { browser } = app;
    const docs = path.join(root, 'docs');
    await rightClick(browser, row(browser, docs));
    await menuItem(browser, 'New File');
    await nameEntry(browser, 'notes.md');
    const notes = path.join(docs, 'notes.md');
    await row(browser, notes).waitForDisplayed({ timeout: 10000 });
    assert.equal(readFileSync(notes, 'utf8'), '');
    await waitForEditor(browser, notes, '');

    await rightClick(browser, row(browser, docs));
    await menuItem(browser, 'New Folder');
    await nameEntry(browser, 'drafts');
    await row(browser, path.join(docs, 'drafts')).waitForDisplayed({ timeout: 10000 });
    assert.equal(existsSync(path.join(docs, 'drafts')), true);

    const readme = path.join(root, 'README.md');
    await rightClick(browser, row(browser, readme));
    await menuItem(browser, 'Rename');
    await nameEntry(browser, 'intro.md');
    const intro = path.join(root, 'intro.md');
    await row(browser, intro).waitForDisplayed({ timeout: 10000 });
    assert.equal(existsSync(readme), false);
    assert.equal(readFileSync(intro, 'utf8'), '# Bees\n');

    await focusRow(browser, intro);
    await browser.keys(['Delete']);
    const dialog = browser.$('[role="dialog"]');
    await dialog.waitForDisplayed({ timeout: 5000 });
    assert.match(await dialog.getText(), /Delete intro\.md\?/);
    await app.screenshot('editor-files-delete-question');
    await clickText(browser, '[role="dialog"]', 'Cancel');
    await dialog.waitForDisplayed({ reverse: true, timeout: 5000 });
    assert.equal(existsSync(intro), true);

    await focusRow(browser, intro);
    await browser.keys(['Delete']);
    await clickText(browser, '[role="dialog"]', 'Move to Trash');
    await waitForRowGone(browser, intro);
    assert.equal(existsSync(intro), false);
    const trash = path.join(home.env.XDG_DATA_HOME, 'Trash');
    assert.deepEqual(readdirSync(path.join(trash, 'files')), ['intro.md']);
    assert.equal(readFileSync(path.join(trash, 'files', 'intro.md'), 'utf8'), '# Bees\n');
  });

  test('rows picked with Shift and Ctrl go to the trash together', async () => {
    const { browser } = app;
    await showExplorer(browser);
    const picked = ['k1.txt', 'k2.txt', 'k3.txt', 'k4.txt'].map((name) => path.join(root, name));
    for (const file of picked) writeFileSync(file, `${path.basename(file)}\n`);
    for (const file of picked) await row(browser, file).waitForDisplayed({ timeout: 10000 });

    // k1 to k3 with Shift, then k2 taken away and k4 added with Ctrl.
    await clickRow(browser, picked[0]);
    await clickHolding(browser, Key.Shift, row(browser, picked[2]));
    await waitFor(browser, async () => (await selectedRows(browser)).length === 3, 'Shift did not select the range');
    assert.deepEqual(await selectedRows(browser), picked.slice(0, 3));
    await clickHolding(browser, Key.Ctrl, row(browser, picked[1]));
    await clickHolding(browser, Key.Ctrl, row(browser, picked[3]));
    const chosen = [picked[0], picked[2], picked[3]];
    await waitFor(browser, async () => (await selectedRows(browser)).join() === chosen.join(), 'Ctrl did not change the selection');

    await browser.keys(['Delete']);
    const dialog = browser.$('[role="dialog"]');
    await dialog.waitForDisplayed({ timeout: 5000 });
    assert.match(await dialog.getText(), /Delete 3 items\?/);
    await settle(browser);
    await app.screenshot('editor-files-delete-several');
    await clickText(browser, '[role="dialog"]', 'Move to Trash');
    for (const file of chosen) await waitForRowGone(browser, file);
    assert.deepEqual(chosen.map((file) => existsSync(file)), [false, false, false]);
    assert.equal(readFileSync(picked[1], 'utf8'), 'k2.txt\n');
    const trash = path.join(home.env.XDG_DATA_HOME, 'Trash', 'files');
    assert.deepEqual(readdirSync(trash).filter((name) => name.startsWith('k')).sort(), ['k1.txt', 'k3.txt', 'k4.txt']);
    assert.equal(readFileSync(path.join(trash, 'k3.txt'), 'utf8'), 'k3.txt\n');
  });

  test('a file a shell writes in the hive appears in the tree', async () => {
    const { browser } = app;
    execFileSync('sh', ['-c', 'printf "made by a shell\\n" > src/from-shell.txt && mkdir -p src/gen'], { cwd: root });
    await row(browser, path.join(root, 'src', 'from-shell.txt')).waitForDisplayed({ timeout: 10000 });
    // Shown at once, and as a folder once its folder was read again.
    await waitFor(
      browser,
      () =>
        browser.execute(
          (p) => document.querySelector(`[data-testid="file-tree"] [data-path="${p}"]`)?.getAttribute('aria-expanded') === 'false',
          path.join(root, 'src', 'gen'),
        ),
      'the new folder never showed as a folder',
    );
  });

  test('a file changed on disk reloads while its tab is clean, and asks while it has unsaved edits', async () => {
    const { browser } = app;
    const file = path.join(root, 'src', 'lib', 'util.ts');
    await row(browser, file).doubleClick();
    await waitForEditor(browser, file, 'export function buzz() {}\n');

    writeFileSync(file, 'export function buzz() { return 1; }\n');
    await waitForEditor(browser, file, 'export function buzz() { return 1; }\n');

    await typeAtEnd(browser, '// mine');
    writeFileSync(file, 'export function buzz() { return 2; }\n');
    const notice = testId(browser, 'editor-notice');
    await notice.waitForDisplayed({ timeout: 10000 });
    assert.equal(await notice.getAttribute('data-kind'), 'changed');
    assert.equal(await editorText(browser), 'export function buzz() { return 1; }\n// mine');
    await settle(browser);
    await app.screenshot('editor-files-changed-on-disk');

    // Saving now would overwrite the agent's change: the editor asks instead.
    await focusEditor(browser);
    await browser.keys(['Control', 's']);
    await waitFor(browser, async () => (await notice.getAttribute('data-kind')) === 'conflict', 'no question before overwriting');
    assert.equal(readFileSync(file, 'utf8'), 'export function buzz() { return 2; }\n');
    await clickText(browser, '[data-testid="editor-notice"]', 'Reload');
    await waitForEditor(browser, file, 'export function buzz() { return 2; }\n');
  });

  test('closing a tab with unsaved edits asks, and Save writes what the user sees', async () => {
    const { browser } = app;
    const file = path.join(root, 'src', 'lib', 'util.ts');
    await typeAtEnd(browser, '// kept');
    await clickInPage(browser, browser.$(`[data-testid="editor-tab"][data-path="${file}"] .editor-tab__close`));
    const dialog = browser.$('[role="dialog"]');
    await dialog.waitForDisplayed({ timeout: 5000 });
    assert.match(await dialog.getText(), /Save changes to util\.ts\?/);
    await clickText(browser, '[role="dialog"]', 'Save');
    await dialog.waitForDisplayed({ reverse: true, timeout: 10000 });
    assert.equal(readFileSync(file, 'utf8'), 'export function buzz() { return 2; }\n// kept');
    assert.equal((await tabPaths(browser)).some(([p]) => p === file), false);
  });

  test('after a restart the tabs, the active file and its cursor come back', async () => {
    let { browser } = app;
    const file = path.join(root, 'src', 'app.ts');
    await browser.$(`[data-testid="editor-tab"][data-path="${file}"]`).click();
    await waitForEditor(browser, file, 'export const hive = 1;\nlet bees = 2;');
    // The cursor goes to the end of the first line; the editor stores where it is.
    await focusEditor(browser);
    await browser.keys(['Control', 'Home']);
    await browser.keys(['End']);
    await waitFor(
      browser,
      async () => (await app.invoke('editor_state_get', { hiveId: HIVE, filePath: file })).value?.cursor_head === 22,
      'the cursor was never stored',
    );
    const tabsBefore = await tabPaths(browser);
    assert.deepEqual(tabsBefore.find(([p]) => p === file), [file, 'true']);

    await app.close({ keepHome: true });
    app = await startApp({ home, secretService: secrets });
    browser = app.browser;
    await waitForMainScreen(browser);
    await openHiveTab(browser, HIVE);
    await waitForEditor(browser, file, 'export const hive = 1;\nlet bees = 2;');
    assert.deepEqual(await tabPaths(browser), tabsBefore);

    // Typing lands where the cursor was left, which saving shows on disk. The keys go once
    // the editor holds the focus with its caret back at the end of the first line.
    await focusEditor(browser);
    await waitFor(
      browser,
      async () => JSON.stringify(await caretInEditor(browser)) === JSON.stringify([0, 'export const hive = 1;'.length]),
      `the caret never came back to the end of the first line; it is at ${JSON.stringify(await caretInEditor(browser))}`,
    );
    await type(browser, ' // here');
    await browser.keys(['Control', 's']);
    await waitFor(
      browser,
      async () => readFileSync(file, 'utf8') === 'export const hive = 1; // here\nlet bees = 2;',
      `the file holds ${JSON.stringify(readFileSync(file, 'utf8'))}`,
    );
    await settle(browser);
    await app.screenshot('editor-files-after-restart');
  });

  test('"Open in Terminal" on a folder starts a shell in that folder', async () => {
    const { browser } = app;
    const folder = path.join(root, 'src', 'lib');
    const before = new Set((await terminalsOf(browser, HIVE)).map((t) => t.ptyId));
    if (!(await browser.$('[data-testid="file-tree"]').isDisplayed())) {
      await browser.$('nav[aria-label="Feature panels"] button[aria-label="Explorer"]').click();
    }
    await row(browser, path.join(root, 'src')).waitForDisplayed({ timeout: 10000 });
    if (!(await row(browser, folder).isDisplayed())) await clickRow(browser, path.join(root, 'src'));
    await row(browser, folder).waitForDisplayed({ timeout: 10000 });
    await rightClick(browser, await row(browser, folder));
    await menuItem(browser, 'Open in Terminal');
    let opened;
    await waitFor(
      browser,
      async () => {
        opened = (await terminalsOf(browser, HIVE)).find((t) => !before.has(t.ptyId));
        return opened !== undefined;
      },
      'no new terminal started',
    );
    // A relative name lands where the shell runs (typed keys get no Shift, so no redirection).
    await typeInto(browser, opened.ptyId, 'touch opened-here');
    await waitFor(browser, async () => existsSync(path.join(folder, 'opened-here')), 'the shell did not start in the folder');
  });
});
