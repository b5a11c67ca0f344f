// The real program in its window: the bridge, host commands, events, the
// hand-over of a second start, and a picture of the window.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, collectEvents, runProgram } from '../lib/app.js';

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.close();
});

test('the page reaches the backend and the host', async () => {
  assert.deepEqual(await app.invoke('ping'), { ok: true, value: { ok: true, version: '0.7.10' } });
  assert.deepEqual(await app.invoke('plugin:os|platform'), { ok: true, value: 'linux' });
  const missing = await app.invoke('no_such_command');
  assert.equal(missing.ok, false);
  assert.match(String(missing.failure), /Command no_such_command not found/);
});

test('a host command that is not allowed is refused', async () => {
  const refused = await app.invoke('plugin:window|maximize', { label: 'main' });
  assert.equal(refused.ok, false);
  const allowed = await app.invoke('plugin:window|is_maximized', { label: 'main' });
  assert.deepEqual(allowed, { ok: true, value: false });
});

test('argument errors come back as the backend wrote them', async () => {
  const answer = await app.invoke('editor_open_at', { filePath: 'a.ts', line: -1 });
  assert.deepEqual(answer, {
    ok: false,
    failure: 'invalid args `line` for command `editor_open_at`: invalid value: integer `-1`, expected u32',
  });
});

test('an event sent by the backend reaches the page', async () => {
  const events = await collectEvents(app.browser, 'editor:open-at');
  assert.deepEqual(await app.invoke('editor_open_at', { filePath: ' src/main.rs ', line: 42, column: 7 }), {
    ok: true,
    value: null,
  });
  await events.waitFor(1);
  assert.deepEqual(await events.read(), [{ file_path: 'src/main.rs', line: 42, column: 7 }]);
});

test('a second start hands its link over and ends', async () => {
  const events = await collectEvents(app.browser, 'deep-link://new-url');
  const link = 'quellorn://auth/callback?code=a|b&state=xyz';
  const second = await runProgram(['--flag', link], app.env);
  assert.equal(second.code, 0, second.stderr);
  await events.waitFor(1);
  assert.deepEqual(await events.read(), [[link]]);
});

test('the main window as users see it', async () => {
  const size = await app.browser.execute(() => [window.innerWidth, window.innerHeight]);
  assert.deepEqual(size, [1440, 900]);
  await app.screenshot('main-window');
});
