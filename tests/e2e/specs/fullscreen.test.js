// Full screen from the keyboard and from the palette in the real program, under a
// window manager (without one an X window has no full-screen state): F11 and
// "Toggle fullscreen" each flip the window, and the host reports the state the page sees.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { runFromPalette } from '../lib/page.js';
import { startSignedInApp } from '../lib/signed-in.js';
import { startWindowManager } from '../lib/window-manager.js';

let wm;
let signedIn;
let app;

before(async () => {
  wm = await startWindowManager();
  signedIn = await startSignedInApp('fullscreen@example.com', 'Screen Filler');
  app = signedIn.app;
});

after(async () => {
  await signedIn?.close();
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
  const toggle = () => runFromPalette(app.browser, 'toggle fullscreen', 'app.toggle-fullscreen');
  await toggle();
  await waitForFullscreen(true);
  await toggle();
  await waitForFullscreen(false);
});
