// The source-control panel and the diff viewer in the real program, against repositories
// made with the git command line: a file is staged from its row, a single hunk is staged
// and unstaged from the diff, a hunk of a file without a final newline is discarded after
// the confirm prompt, a signed-off commit is made and git agrees with all of it; a fresh
// repository shows its status and makes its first commit once an identity is set.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, realpathSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import { makeHome, startApp } from '../lib/app.js';
import { clickFresh, clickInPage, must, openHiveTab, paneTitles, runFromPalette, settle } from '../lib/page.js';
import { startSecretService } from '../lib/secrets.js';
import { signIn, useSignedInService } from '../lib/signed-in.js';

const EMAIL = 'commits@example.com';
const HIVE = 'scm-hive';
const FRESH = 'scm-fresh';
const NUMBERS = Array.from({ length: 20 }, (_, i) => `line ${i + 1}`);

useSignedInService(EMAIL, 'Commit Keeper');

// The git command line as a fixture tool, blind to the machine's configuration.
function gitIn(home, cwd) {
  return (...args) =>
    execFileSync('git', args, {
      cwd,
      encoding: 'utf8',
      env: { ...process.env, HOME: home.root, GIT_CONFIG_GLOBAL: '/dev/null', GIT_CONFIG_NOSYSTEM: '1' },
    });
}

const inGrid = (hiveId, selector) => `[data-dockview-host][data-hive-id="${hiveId}"] ${selector}`;

describe('source control: panel and diff viewer', () => {
  let home;
  let secrets;
  let app;
  let root;
  let fresh;
  let git;

  before(async () => {
    home = makeHome();
    secrets = await startSecretService(home);
    root = path.join(home.root, 'projects', 'repo');
    mkdirSync(root, { recursive: true });
    root = realpathSync(root);
    git = gitIn(home, root);
    git('init', '-q', '-b', 'main');
    git('config', 'user.name', 'Page Tester');
    git('config', 'user.email', 'page@example.test');
    writeFileSync(path.join(root, 'notes.txt'), `${NUMBERS.join('\n')}\n`);
    writeFileSync(path.join(root, 'tail.txt'), 'one\ntwo');
    git('add', '.');
    git('commit', '-q', '-m', 'first commit');

    fresh = path.join(home.root, 'projects', 'fresh');
    mkdirSync(fresh, { recursive: true });
    fresh = realpathSync(fresh);
    gitIn(home, fresh)('init', '-q', '-b', 'main');
    writeFileSync(path.join(fresh, 'hello.txt'), 'hello\n');

    app = await startApp({ home, secretService: secrets });
    await must(app, 'hive_create', { input: { id: HIVE, name: 'Repo', path: root, color: 'jade' } });
    await must(app, 'hive_create', { input: { id: FRESH, name: 'Fresh', path: fresh, color: 'teal' } });
    await signIn(app.browser, EMAIL);
  });

  after(async () => {
    await app?.close();
    await secrets?.stop();
  });

  const row = (group, file) => app.browser.$(inGrid(HIVE, `li[data-group="${group}"][data-path="${file}"]`));
  const diffPane = (file, sides) => app.browser.$(inGrid(HIVE, `section[aria-label="Diff of ${file}"][data-diff-key$="${sides}"]`));
  const hunkButton = (pane, index, action) => pane.$(`button[data-hunk="${index}"][data-action="${action}"]`);
  const waitFor = (what, check) => app.browser.waitUntil(check, { timeout: 20000, timeoutMsg: `gave up waiting for ${what}` });

  test('a file and single hunks are staged, unstaged and discarded, and git agrees', async () => {
    const { browser } = app;
    await openHiveTab(browser, HIVE);
    await runFromPalette(browser, 'open source control', 'git.open');
    await browser.$(inGrid(HIVE, '[data-source-control]')).waitForDisplayed({ timeout: 20000 });

    // Two far-apart edits make two hunks; the last line of tail.txt stays without newline.
    const edited = NUMBERS.map((l, i) => (i === 0 ? 'line 1 (first edit)' : i === 19 ? 'line 20 (second edit)' : l));
    writeFileSync(path.join(root, 'notes.txt'), `${edited.join('\n')}\n`);
    writeFileSync(path.join(root, 'tail.txt'), 'one\ntwo, changed');
    writeFileSync(path.join(root, 'new.txt'), 'brand new\n');
    // The panel hears of the changes through its own watch.
    await row('untracked', 'new.txt').waitForDisplayed({ timeout: 20000 });
    await row('changes', 'notes.txt').waitForDisplayed({ timeout: 20000 });
    await row('changes', 'tail.txt').waitForDisplayed({ timeout: 20000 });
    await app.screenshot('source-control-panel');

    await clickInPage(browser, browser.$(inGrid(HIVE, 'button[aria-label="Stage new.txt"]')));
    await row('staged', 'new.txt').waitForDisplayed({ timeout: 20000 });
    assert.equal(git('diff', '--cached', '--name-only'), 'new.txt\n');

    // A changed row opens the index against the work folder, with its hunks to stage.
    await clickFresh(browser, () => row('changes', 'notes.txt'), 'the row of notes.txt');
    const changes = diffPane('notes.txt', 'index->workdir');
    await changes.waitForDisplayed({ timeout: 20000 });
    assert.equal(await changes.getAttribute('data-layout'), 'side-by-side');
    await hunkButton(changes, 1, 'stage').waitForDisplayed({ timeout: 20000 });
    await settle(browser);
    await app.screenshot('diff-side-by-side');
    await hunkButton(changes, 0, 'stage').click();
    await waitFor('the first hunk staged', () => git('diff', '--cached', 'notes.txt').includes('+line 1 (first edit)'));
    assert.doesNotMatch(git('diff', '--cached', 'notes.txt'), /second edit/);
    assert.match(git('diff', 'notes.txt'), /\+line 20 \(second edit\)/);
    await row('staged', 'notes.txt').waitForDisplayed({ timeout: 20000 });
    // The diff follows: only the second edit is left to stage.
    await waitFor('the diff to show one hunk', async () => !(await hunkButton(changes, 1, 'stage').isExisting()));

    // The staged row opens HEAD against the index, whose hunk can be unstaged.
    await clickFresh(browser, () => row('staged', 'notes.txt'), 'the staged row of notes.txt');
    const staged = diffPane('notes.txt', 'head->index');
    await staged.waitForDisplayed({ timeout: 20000 });
    assert.ok((await paneTitles(browser, HIVE)).includes('Δ notes.txt (staged)'));
    await hunkButton(staged, 0, 'unstage').click();
    await waitFor('the hunk unstaged', () => git('diff', '--cached', '--name-only') === 'new.txt\n');
    assert.match(git('diff', 'notes.txt'), /first edit[\s\S]*second edit/);
    await waitFor('the staged diff to be empty', async () => (await staged.getText()).includes('No changes for this file.'));

    // Discarding the hunk of a file without a final newline asks first; cancelling keeps it.
    await clickFresh(browser, () => row('changes', 'tail.txt'), 'the row of tail.txt');
    const tail = diffPane('tail.txt', 'index->workdir');
    await tail.waitForDisplayed({ timeout: 20000 });
    await tail.$('button=Inline').click();
    await waitFor('the inline layout', async () => (await tail.getAttribute('data-layout')) === 'inline');
    const rowTexts = async () =>
      browser.execute((el) => [...el.querySelectorAll('.diff-viewer__row')].map((r) => r.querySelector('.diff-viewer__text').textContent), await tail);
    await waitFor('the inline rows', async () => (await rowTexts()).length > 0);
    assert.deepEqual(await rowTexts(), ['one', 'two⏎̸', 'two, changed⏎̸'], 'the end-of-file marker is no row of its own');
    await settle(browser);
    await app.screenshot('diff-inline');
    await hunkButton(tail, 0, 'discard').click();
    const question = browser.$('[role="dialog"]');
    await question.waitForDisplayed({ timeout: 10000 });
    assert.match(await question.getText(), /Discard this hunk\? The workdir change for these lines will be lost\./);
    await question.$('button=Cancel').click();
    await question.waitForDisplayed({ reverse: true, timeout: 10000 });
    assert.equal(readFileSync(path.join(root, 'tail.txt'), 'utf8'), 'one\ntwo, changed');
    await hunkButton(tail, 0, 'discard').click();
    await question.waitForDisplayed({ timeout: 10000 });
    await question.$('button=Discard').click();
    await waitFor('the hunk discarded', () => readFileSync(path.join(root, 'tail.txt'), 'utf8') === 'one\ntwo');
    await row('changes', 'tail.txt').waitForExist({ reverse: true, timeout: 20000 });
    // The layout chosen is this hive's from now on.
    assert.deepEqual(await must(app, 'diff_prefs_get', { hiveId: HIVE }), { hive_id: HIVE, layout: 'inline' });
  });

  test('a signed-off commit is made from the panel and the history shows it', async () => {
    const { browser } = app;
    const panel = browser.$(inGrid(HIVE, '[data-source-control]'));
    await clickInPage(browser, panel.$('button[aria-label="Stage notes.txt"]'));
    await row('staged', 'notes.txt').waitForDisplayed({ timeout: 20000 });
    const message = panel.$('textarea[aria-label="Commit message"]');
    await message.setValue('Edit the notes');
    await browser.keys('Enter');
    await browser.keys('Enter');
    await message.addValue('Both ends of the list changed.');
    await panel.$('input[role="switch"]').click();
    await panel.$('button=Commit 2').waitForEnabled({ timeout: 10000 });
    // Ctrl+Enter in the message commits, as the button does.
    await message.click();
    await browser.keys(['Control', 'Enter']);
    const toast = browser.$('li[data-variant="success"]');
    await toast.waitForDisplayed({ timeout: 20000 });

    const [last] = await must(app, 'git_log', { root, opts: { limit: 1 } });
    assert.equal(last.summary, 'Edit the notes');
    assert.match(await toast.getText(), new RegExp(`Committed\\s*${last.short_oid}`));
    assert.equal(git('rev-parse', 'HEAD').trim(), last.oid);
    assert.equal(
      git('log', '-1', '--format=%B'),
      'Edit the notes\n\nBoth ends of the list changed.\n\nSigned-off-by: Page Tester <page@example.test>\n\n',
    );
    assert.equal(git('show', '--name-only', '--format=', 'HEAD'), 'new.txt\nnotes.txt\n');
    assert.equal(git('status', '--porcelain'), '');
    await waitFor('the panel to empty', async () => (await panel.getText()).includes('No changes.'));
    assert.equal(await panel.$('textarea[aria-label="Commit message"]').getValue(), '');
    // The emptied message and the sign-off choice are stored a moment after the commit.
    const expected = { hive_id: HIVE, signoff: true, last_message: null };
    await waitFor('the stored preferences', async () => isDeepStrictEqual(await must(app, 'source_control_prefs_get', { hiveId: HIVE }), expected));
    await app.screenshot('source-control-after-commit');
  });

  test('a repository without commits shows its status and makes its first commit once an identity is set', async () => {
    const { browser } = app;
    await openHiveTab(browser, FRESH);
    await browser.$('nav[aria-label="Feature panels"] button[aria-label="Source Control"]').click();
    const panel = browser.$('aside[aria-label="Source Control panel"] [data-source-control]');
    await panel.waitForDisplayed({ timeout: 20000 });
    const untracked = panel.$('li[data-group="untracked"][data-path="hello.txt"]');
    await untracked.waitForDisplayed({ timeout: 20000 });
    await clickInPage(browser, panel.$('button[aria-label="Stage all untracked"]'));
    await panel.$('li[data-group="staged"][data-path="hello.txt"]').waitForDisplayed({ timeout: 20000 });
    await panel.$('textarea[aria-label="Commit message"]').setValue('Start the project');
    await panel.$('button=Commit 1').click();

    // No identity anywhere: the panel asks for one and commits the same message with it.
    const dialog = browser.$('[role="dialog"]');
    await dialog.waitForDisplayed({ timeout: 20000 });
    assert.match(await dialog.getText(), /Set git identity/);
    await dialog.$('input[autocomplete="name"]').setValue('First Committer');
    await dialog.$('input[type="email"]').setValue('first@example.test');
    await dialog.$('button=Save and commit').click();
    await dialog.waitForDisplayed({ reverse: true, timeout: 20000 });

    const git2 = gitIn(home, fresh);
    await waitFor('the first commit', () => {
      try {
        return git2('log', '--format=%an <%ae> %s') === 'First Committer <first@example.test> Start the project\n';
      } catch {
        return false;
      }
    });
    assert.equal(git2('show', '--name-only', '--format=', 'HEAD'), 'hello.txt\n');
    await waitFor('the panel to empty', async () => (await panel.getText()).includes('No changes.'));
    await app.screenshot('source-control-first-commit');
  });
});
