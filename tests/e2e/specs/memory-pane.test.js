// The memory pane, the note editor and the memory graph in the real program with the
// program's own memory server: a note is created, edited with automatic saves (the file
// on disk changes), a [[link]] resolves and is followed with Ctrl+click, backlinks show,
// search finds the note, the graph draws its nodes on the canvas and stays drawn with WebGL
// while the rest of the page paints, and a server that keeps dying shows the failure banner
// until "Restart subprocess" brings it back.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { memoryServerPids as serverPids } from '../lib/memory-servers.js';
import { canvasPixels, clickInPage, openPalette, runFromPalette, settle } from '../lib/page.js';
import { startAppWithHive, useSignedInService } from '../lib/signed-in.js';

const EMAIL = 'notes@example.com';
const HIVE = 'memory-hive';

useSignedInService(EMAIL, 'Note Keeper');

const inGrid = (selector) => `[data-dockview-host][data-hive-id="${HIVE}"] ${selector}`;

// Types into the focused element, each key down and up before the next. WebKit's driver
// presses no Shift for capitals: the texts here are lower case.
async function type(browser, text) {
  const keys = browser.action('key');
  for (const key of text) keys.down(key).up(key);
  await keys.perform();
}

describe('memory pane, note editor and graph', () => {
  let secrets;
  let app;
  let root;
  let memories;

  const waitFor = (what, check, timeout = 20000) => app.browser.waitUntil(check, { timeout, interval: 150, timeoutMsg: `gave up waiting for ${what}` });
  const textIn = (selector) => app.browser.execute((s) => document.querySelector(s)?.textContent ?? null, selector);
  const click = async (selector) => {
    await app.browser.$(selector).waitForExist({ timeout: 20000 });
    await clickInPage(app.browser, app.browser.$(selector));
  };
  const memoryServerPids = () => serverPids(root);
  const cards = () =>
    app.browser.execute((s) => [...document.querySelectorAll(s)].map((b) => b.getAttribute('aria-label')), inGrid('[data-testid="memory-pane"] button[aria-label^="memory "]'));

  async function createNote(name, description) {
    await click(inGrid('button[aria-label="Create memory"]'));
    const nameBox = app.browser.$('[role="dialog"] input[placeholder="Vidov Architecture"]');
    await nameBox.waitForDisplayed({ timeout: 10000 });
    await nameBox.setValue(name);
    await app.browser.$('[role="dialog"] textarea').setValue(description);
    await click('[role="dialog"] button[type="submit"]:not([disabled])');
    await app.browser.$('[role="dialog"]').waitForExist({ reverse: true, timeout: 10000 });
  }

  const editorSelector = (slug) => inGrid(`.cm-content[aria-label="Editor body for ${slug}"]`);
  const focusEditor = (slug) => app.browser.execute((s) => document.querySelector(s)?.focus(), editorSelector(slug));

  before(async () => {
    ({ app, secrets, root } = await startAppWithHive({ email: EMAIL, hive: { id: HIVE, name: 'Notes' }, folder: 'notes', openTab: true }));
    memories = path.join(root, '.quellorn', 'memories');
  });

  after(async () => {
    await app?.close();
    await secrets?.stop();
  });

  test('a note is created and edited; the file changes on disk as it autosaves', async () => {
    await runFromPalette(app.browser, 'open memory pane', 'panes.memory.open');
    await app.browser.$(inGrid('[data-testid="memory-pane"]')).waitForDisplayed({ timeout: 20000 });
    // The server is started before the first load: no failure ever shows.
    await waitFor('the empty state', async () => (await textIn(inGrid('[data-testid="memory-pane"]')))?.includes('No memories yet'));
    assert.equal(await app.browser.$(inGrid('[data-testid="memory-pane"] [role="alert"]')).isExisting(), false);

    await createNote('token store', 'where session tokens live');
    await app.browser.$(editorSelector('token-store')).waitForDisplayed({ timeout: 20000 });
    await click(inGrid('button[aria-label="Back to memory list"]'));
    await createNote('sign in flow', 'how signing in works');
    await app.browser.$(editorSelector('sign-in-flow')).waitForDisplayed({ timeout: 20000 });

    await focusEditor('sign-in-flow');
    await type(app.browser, 'tokens live in [[token-store');
    await app.browser.keys(['Escape']);
    await app.browser.keys(['End']);
    await type(app.browser, ' for now');
    const file = path.join(memories, 'sign-in-flow.md');
    await waitFor('the autosave on disk', () => readFileSync(file, 'utf8').endsWith('tokens live in [[token-store]] for now'));
    await waitFor('the saved mark', async () => !(await app.browser.$(inGrid('[aria-label="Unsaved changes"]')).isExisting()));
    await waitFor(
      'the resolved link',
      async () => (await textIn(inGrid('.cm-wikilink-resolved[data-target-slug="token-store"]'))) === '[[token-store]]',
    );
    await settle(app.browser);
    await app.screenshot('memory-note-editor');
  });

  test('Ctrl+click follows the link, whose note shows the backlink', async () => {
    const link = await app.browser.$(inGrid('.cm-wikilink-resolved[data-target-slug="token-store"]'));
    await app.browser.performActions([
      { type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: '\uE009' }, { type: 'pause', duration: 0 }, { type: 'pause', duration: 0 }, { type: 'keyUp', value: '\uE009' }] },
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', origin: link, x: 0, y: 0 },
          { type: 'pointerDown', button: 0 },
          { type: 'pointerUp', button: 0 },
          { type: 'pause', duration: 0 },
        ],
      },
    ]);
    await app.browser.releaseActions();
    await app.browser.$(editorSelector('token-store')).waitForDisplayed({ timeout: 20000 });
    await waitFor('the backlink', async () => (await textIn(inGrid('section[aria-label="Backlinks"]')))?.includes('sign-in-flow'));
    await settle(app.browser);
    await app.screenshot('memory-backlinks');
  });

  test('the list shows both notes, and search finds the edited one', async () => {
    await click(inGrid('button[aria-label="Back to memory list"]'));
    await waitFor('both cards', async () => (await cards()).length === 2);
    assert.deepEqual((await cards()).sort(), ['memory sign-in-flow', 'memory token-store']);
    await settle(app.browser);
    await app.screenshot('memory-pane');
    const search = app.browser.$(inGrid('input[aria-label="Search memories"]'));
    await search.setValue('for now');
    await waitFor('the search hit', async () => JSON.stringify(await cards()) === JSON.stringify(['memory sign-in-flow']));
    assert.match(await textIn(inGrid('[data-testid="memory-pane"] mark')), /for|now/i);
    await search.click();
    await app.browser.keys(['Control', 'a']);
    await app.browser.keys(['Backspace']);
    await waitFor('the list again', async () => (await cards()).length === 2);
  });

  test('the graph draws its nodes and the link between them on the canvas', async () => {
    await click(inGrid('button[aria-label="Open Graph view"]'));
    const graph = inGrid('[data-testid="memory-graph"]');
    await app.browser.$(graph).waitForDisplayed({ timeout: 20000 });
    await waitFor('the nodes', async () => (await textIn(inGrid('[data-testid="memory-graph-nodes"]'))) === '2 nodes');
    assert.equal(await textIn(inGrid('[data-testid="memory-graph-edges"]')), '1 edges');
    assert.equal(await app.browser.$(graph).getAttribute('data-renderer'), 'small');
    await app.browser.$(inGrid('[data-testid="memory-graph-canvas"] canvas')).waitForExist({ timeout: 20000 });
    // Once the layout settles the positions are stored for the next opening.
    await app.browser.$(inGrid('[data-testid="memory-graph-canvas"][data-settled="true"]')).waitForExist({ timeout: 30000 });
    const { createHash } = await import('node:crypto');
    const hubHash = createHash('sha256').update(root).digest('hex');
    await waitFor('the cached layout', async () => (await app.invoke('graph_layout_cache_list', { hubHash })).value?.length === 2);
    await settle(app.browser);
    await app.screenshot('memory-graph');
  });

  // Where the page is drawn without compositing (WebGL on the processor), a WebGL canvas
  // whose drawing buffer is not kept shows nothing once the page paints again, and sigma
  // only draws when the graph or the camera changes: the still graph would go blank.
  test('the WebGL graph stays drawn while the rest of the page redraws', async () => {
    await click(inGrid('[role="group"][aria-label="Renderer mode"] button:not([disabled]):nth-child(3)'));
    await app.browser.$(inGrid('[data-testid="memory-graph"][data-renderer="large"]')).waitForExist({ timeout: 20000 });
    await app.browser.$(inGrid('[data-testid="memory-graph-webgl"] canvas.sigma-nodes')).waitForExist({ timeout: 20000 });
    // Pixels sigma's WebGL layers show (its labels are on 2D canvases, which always keep theirs).
    const drawnPixels = async () =>
      Object.fromEntries(
        (await canvasPixels(app.browser, inGrid('[data-testid="memory-graph-webgl"]')))
          .filter((c) => c.className === 'sigma-nodes' || c.className === 'sigma-edges')
          .map((c) => [c.className, c.drawn]),
      );
    await settle(app.browser);
    // The rest of the page paints: the palette opens and closes, the pointer passes over buttons.
    const palette = await openPalette(app.browser, 'open memory pane', 'panes.memory.open', { focusPage: false });
    await app.browser.keys(['Escape']);
    await palette.waitForDisplayed({ reverse: true, timeout: 10000 });
    await app.browser.$(inGrid('button[aria-label="Reset layout cache"]')).moveTo();
    await settle(app.browser);
    const counts = await drawnPixels();
    assert.ok(counts['sigma-nodes'] > 20, `the nodes' pixels: ${JSON.stringify(counts)}`);
    assert.ok(counts['sigma-edges'] > 20, `the edge's pixels: ${JSON.stringify(counts)}`);
    await app.screenshot('memory-graph-webgl');
  });

  test('a server that keeps dying shows the banner, and "Restart subprocess" recovers', async () => {
    await app.browser.execute((s) => document.querySelector(s)?.closest('.dv-groupview')?.click(), inGrid('[data-testid="memory-pane"]'));
    // Each server is killed once it answers: one killed while it starts up is a failed
    // start, which the supervisor does not count towards giving up.
    const killed = new Set();
    const answers = async () => (await app.invoke('memory_mcp_call', { hiveRoot: root, tool: 'hub_status', input: {} })).value?.ok === true;
    await waitFor(
      'the failure banner',
      async () => {
        const fresh = memoryServerPids().filter((pid) => !killed.has(pid));
        if (fresh.length > 0 && (await answers())) {
          for (const pid of fresh) {
            killed.add(pid);
            process.kill(pid, 'SIGKILL');
          }
        }
        return (await textIn(inGrid('[data-testid="memory-pane"] [role="alert"]')))?.includes('Memory subprocess failed; try restart.');
      },
      120000,
    );
    assert.ok(killed.size >= 6, `killed ${killed.size} servers`);
    await settle(app.browser);
    await app.screenshot('memory-failure-banner');
    await click(inGrid('[data-testid="memory-pane"] [role="alert"] button'));
    await waitFor('the banner to go', async () => !(await app.browser.$(inGrid('[data-testid="memory-pane"] [role="alert"]')).isExisting()));
    await waitFor('the notes again', async () => (await cards()).length === 2);
    // The cards may still be the ones shown before the failure: the new server is what counts.
    await waitFor('one server that answers', async () => memoryServerPids().length === 1 && (await answers()));
  });
});
