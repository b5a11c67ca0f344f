// Full screen from the keyboard and from the palette in the real program, under a
// window manager (without one an X window has no full-screen state): F11 and
// "Toggle fullscreen" each flip the window, and the host reports the state the page sees.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { makeHome, startApp } from '../lib/app.js';
import { startSecretService } from '../lib/secrets.js';
import { signIn, startServiceWithAccount } from '../lib/signed-in.js';
import { startWindowManager } from '../lib/window-manager.js';

const EMAIL = 'fullscreen@example.com';

let wm;
let service;
let secrets;
let app;

before(async () => {
  wm = await startWindowManager();
  service = await startServiceWithAccount(EMAIL, 'Screen Filler');
  const home = makeHome();
  secrets = await startSecretService(home);
  app = await startApp({ home, secretService: secrets });
  await signIn(app.browser, EMAIL);
});

after(async () => {
  await app?.close();
  await secrets?.stop();
  await service?.close();
  await wm?.stop();
});

async function fullscreen() {
  const answer = await app.invoke('plugin:window|is_fullscreen', { label: 'main' });
  assert.equal(answer.ok, true, JSON.stringify(answer));
  return answer.value;
}

async function waitForFullscreen(wanted) {
  await app.browser.waitUntil(async () => (await fullscreen()) === wanted, {
    timeout: 10000,
    timeoutMsg: `the window did not become ${wanted ? 'full screen' : 'windowed'}`,
  });
  // The page is laid out over the whole screen only while full screen.
  await app.browser.waitUntil(
    async () => {
      const [width, screenWidth] = await app.browser.execute(() => [window.innerWidth, window.screen.width]);
      return (width === screenWidth) === wanted;
    },
    { timeout: 10000, timeoutMsg: 'the page did not follow the window' },
  );
}

test('F11 puts the window in full screen and takes it out again', async () => {
  assert.equal(await fullscreen(), false);
  await app.browser.$('body').click();
  await app.browser.keys(['F11']);
  await waitForFullscreen(true);
  await app.screenshot('fullscreen-on');
  await app.browser.keys(['F11']);
  await waitForFullscreen(false);
});

test('the palette\'s "Toggle fullscreen" does the same', async () => {
  const { browser } = app;
  const runFromPalette = async () => {
    await browser.$('body').click();
    await browser.keys(['Control', 'k']);
    const input = browser.$('input[placeholder="Type a command…"]');
    await input.waitForDisplayed({ timeout: 5000 });
    await input.setValue('toggle fullscreen');
    await browser.$('#cmd-app\\.toggle-fullscreen').waitForDisplayed({ timeout: 5000 });
    await browser.keys(['Enter']);
    await input.waitForDisplayed({ reverse: true, timeout: 5000 });
  };
  await runFromPalette();
  await waitForFullscreen(true);
  await runFromPalette();
  await waitForFullscreen(false);
});
