// A link given to the program's first start is kept until the page listens for it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, collectEvents } from '../lib/app.js';

test('a link of the first start reaches the page once it listens', async () => {
  const link = 'quellorn://auth/callback?code=first|start';
  const app = await startApp({ args: [link] });
  try {
    // The page listens only now, well after setup sent the link.
    const events = await collectEvents(app.browser, 'deep-link://new-url');
    await events.waitFor(1);
    assert.deepEqual(await events.read(), [[link]]);
    assert.deepEqual(await app.invoke('plugin:deep-link|get_current'), { ok: true, value: [link] });
  } finally {
    await app.close();
  }
});
