// Running work is never ended without a word, in the real program with a window manager:
// Ctrl+W on a pane whose terminal runs a program asks first and the pane stays until the
// user agrees, while an idle shell's pane closes at once; closing the window while a
// worker's agent CLI runs asks, from the title bar and from the window manager, and ends
// the program once the user agrees; a page that cannot answer does not keep the window.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { makeHome, startApp, waitForProgramExit } from '../lib/app.js';
import { installFakeClis } from '../lib/fake-clis.js';
import { must, openHiveTab } from '../lib/page.js';
import { startSecretService } from '../lib/secrets.js';
import { signIn, useSignedInService } from '../lib/signed-in.js';
import { pressInto, terminalsOf, typeInto, waitForTerminals, waitForText } from '../lib/terminals.js';
import { startWindowManager } from '../lib/window-manager.js';

const EMAIL = 'guard@example.com';
const HIVE = 'guarded';

useSignedInService(EMAIL, 'Guard Keeper');

const xdotool = (...args) => promisify(execFile)('xdotool', args);

// The window manager's close (Alt+F4 in openbox) on the program's window.
async function closeFromWindowManager() {
  const { stdout } = await xdotool('search', '--name', '^Quellorn$');
  const window = stdout.trim().split('\n')[0];
  await xdotool('windowactivate', '--sync', window);
  await xdotool('key', 'alt+F4');
}

const dialog = (browser) => browser.$('[role="dialog"]');
const dialogText = (browser) => browser.execute(() => document.querySelector('[role="dialog"]')?.textContent ?? null);

async function answer(browser, label) {
  await dialog(browser).$(`button=${label}`).click();
  await dialog(browser).waitForDisplayed({ reverse: true, timeout: 5000 });
}

// For the suite around it: the program under a window manager with the hive open, signed
// in; with `worker`, a fake agent CLI sits in the hive's worker slot 0. Ended afterwards.
function useGuardedApp({ worker = false } = {}) {
  const started = {};
  let wm;
  let secrets;
  before(async () => {
    wm = await startWindowManager();
    const home = makeHome();
    secrets = await startSecretService(home);
    const clis = worker
      ? installFakeClis(home.root, [{ name: 'claude', version: '1.4.2', probe: 'any-argument', banner: 'FAKE-CLAUDE READY', session: 'exec cat' }], {
          profiles: ['.profile'],
        })
      : { env: {} };
    const app = await startApp({ home, secretService: secrets, env: clis.env });
    Object.assign(started, { app, home });
    const folder = path.join(home.root, 'projects', HIVE);
    mkdirSync(folder, { recursive: true });
    await must(app, 'hive_create', { input: { id: HIVE, name: 'Guarded', path: folder, color: 'teal' } });
    if (worker) await must(app, 'worker_spawn', { hiveId: HIVE, config: { cli_id: 'claude' } });
    await signIn(app.browser, EMAIL);
    await openHiveTab(app.browser, HIVE);
    await waitForTerminals(app.browser, HIVE, 4);
  });
  after(async () => {
    await started.app?.close().catch(() => {});
    await secrets?.stop();
    await wm?.stop();
    started.home?.remove();
  });
  return started;
}

describe('asking before running work stops', () => {
  const started = useGuardedApp({ worker: true });

  const pane = async (index) => (await terminalsOf(started.app.browser, HIVE)).find((t) => t.paneIndex === index);
  const foreground = async (ptyId) => (await started.app.invoke('pty_foreground', { id: ptyId })).value;

  test('Ctrl+W on a pane running a program asks, and the pane stays until the user agrees', async () => {
    const { app } = started;
    const { browser } = app;
    const second = await pane(1);
    await waitForText(browser, second.ptyId, /[$#] ?$/m, 'no shell prompt');
    await typeInto(browser, second.ptyId, 'sleep 600');
    await browser.waitUntil(async () => (await foreground(second.ptyId))?.name === 'sleep', {
      timeout: 10000,
      timeoutMsg: 'sleep never ran in the foreground',
    });

    await pressInto(browser, second.ptyId, ['Control', 'w']);
    await dialog(browser).waitForDisplayed({ timeout: 10000 });
    assert.equal(await dialogText(browser), 'Close Terminal 2?This program is still running and will be stopped:sleepKeep openClose pane');
    await app.screenshot('close-pane-question');
    await answer(browser, 'Keep open');
    assert.equal((await terminalsOf(browser, HIVE)).length, 4);
    assert.equal((await foreground(second.ptyId))?.name, 'sleep', 'the program was left running');

    await pressInto(browser, second.ptyId, ['Control', 'w']);
    await dialog(browser).waitForDisplayed({ timeout: 10000 });
    await answer(browser, 'Close pane');
    await waitForTerminals(browser, HIVE, 3);
    await browser.waitUntil(async () => (await app.invoke('read_pty_pool_stats')).value.count === 3, {
      timeout: 10000,
      timeoutMsg: 'the closed pane left its session running',
    });

    // A shell at its prompt stops nothing: its pane closes at once.
    const third = await pane(2);
    await waitForText(browser, third.ptyId, /[$#] ?$/m, 'no shell prompt');
    await pressInto(browser, third.ptyId, ['Control', 'w']);
    await waitForTerminals(browser, HIVE, 2);
    assert.equal(await dialog(browser).isExisting(), false);
  });

  test('closing the window while a worker runs asks, from the title bar and from the window manager', async () => {
    const { app, home } = started;
    const { browser } = app;
    const worker = await pane(0);
    await waitForText(browser, worker.ptyId, /^FAKE-CLAUDE READY$/m, 'the agent CLI never started');

    await browser.$('button.titlebar__control--close').click();
    await dialog(browser).waitForDisplayed({ timeout: 10000 });
    assert.match(await dialogText(browser), /^Quit Quellorn\?.*claude \(worker\) in Terminal 1 \(Guarded\)Keep openQuit anyway$/);
    await app.screenshot('close-window-question');
    await answer(browser, 'Keep open');
    assert.equal((await app.invoke('ping')).ok, true, 'the program went on');

    await closeFromWindowManager();
    await dialog(browser).waitForDisplayed({ timeout: 10000 });
    // The window may go away before the driver has answered the click itself.
    await dialog(browser).$('button=Quit anyway').click().catch(() => {});
    await waitForProgramExit(home, 15000);
  });
});

describe('a page that cannot answer', () => {
  const started = useGuardedApp();

  test('does not keep the window: it closes once the page has had its time to answer', async () => {
    const { app, home } = started;
    const [first] = await terminalsOf(app.browser, HIVE);
    await typeInto(app.browser, first.ptyId, 'sleep 600');
    // Something runs, so a page that could answer would keep the window open and ask.
    await app.browser.waitUntil(async () => (await app.invoke('pty_foreground', { id: first.ptyId })).value?.name === 'sleep', {
      timeout: 10000,
      timeoutMsg: 'sleep never ran in the foreground',
    });
    // The page's thread is kept busy from just after this call, as a page stuck in a
    // loop would be; the window manager's close must still end the program.
    await app.browser.execute(() => {
      setTimeout(() => {
        const until = Date.now() + 60000;
        while (Date.now() < until);
      }, 200);
    });
    await new Promise((r) => setTimeout(r, 500));
    await closeFromWindowManager();
    await waitForProgramExit(home, 20000);
  });
});
