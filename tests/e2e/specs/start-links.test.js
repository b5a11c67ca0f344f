// A link given to the program's first start is kept for the page. The page's own
// deep-link subscription takes the held event as soon as it boots (the sign-in
// test file follows a reset link given at first start all the way to its dialog); here
// the host's record of the start links is checked.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from '../lib/app.js';

test('the links of the first start stay available to the page', async () => {
  const link = 'quellorn://auth/callback?code=first|start';
  const app = await startApp({ args: ['--flag', link] });
  try {
    assert.deepEqual(await app.invoke('plugin:deep-link|get_current'), { ok: true, value: [link] });
  } finally {
    await app.close();
  }
});
