// Terminal panes in the real program, signed in against the service stand-in: a hive's
// grid starts shells in its folder, what the user types runs there and its output is in
// the terminal's buffer, a large output arrives whole, a resized window reaches the
// session, closed panes end their sessions, and a worker slot's pane runs its agent CLI
// (a fake one on PATH).
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { makeHome, startApp } from '../lib/app.js';
import { installFakeClis } from '../lib/fake-clis.js';
import { openHiveTab } from '../lib/page.js';
import { brightPixelsOf, bufferOf, countersOf, terminalsOf, typeInto, waitForTerminals, waitForText } from '../lib/terminals.js';
import { startSecretService } from '../lib/secrets.js';
import { signIn, useSignedInService } from '../lib/signed-in.js';

const EMAIL = 'terminals@example.com';
const SHELLS = 'term-shells';
const WORKERS = 'term-workers';

useSignedInService(EMAIL, 'Terminal Keeper');

// An agent CLI that answers its version probe, prints a banner and echoes what it reads.
// The user's profile puts it on the search path, as login shells set theirs afresh.
const fakeClaude = (root) =>
  installFakeClis(
    root,
    [
      {
        name: 'claude',
        version: '1.4.2',
        probe: 'any-argument',
        banner: 'FAKE-CLAUDE READY',
        session: 'while IFS= read -r line; do echo "claude got: $line"; done',
      },
    ],
    { profiles: ['.profile'] },
  );

async function showHive(browser, hiveId, panes) {
  await openHiveTab(browser, hiveId);
  await waitForTerminals(browser, hiveId, panes);
}

describe('terminal panes', () => {
  let home;
  let secrets;
  let app;

  before(async () => {
    home = makeHome();
    secrets = await startSecretService(home);
    app = await startApp({ home, secretService: secrets, env: fakeClaude(home.root).env });
    for (const [id, name] of [[SHELLS, 'Shells'], [WORKERS, 'Workers']]) {
      const folder = path.join(home.root, 'projects', id);
      mkdirSync(folder, { recursive: true });
      const made = await app.invoke('hive_create', { input: { id, name, path: folder, color: 'jade' } });
      assert.equal(made.ok, true, JSON.stringify(made));
    }
    const slot = await app.invoke('worker_spawn', { hiveId: WORKERS, config: { cli_id: 'claude' } });
    assert.equal(slot.ok, true, JSON.stringify(slot));
    const slots = await app.invoke('hive_list_clis', { hiveId: WORKERS });
    assert.deepEqual(slots.value.map((s) => [s.slot_index, s.cli_name]), [[0, 'claude']]);
    await signIn(app.browser, EMAIL);
  });

  after(async () => {
    await app?.close();
    await secrets?.stop();
  });

  test('the first terminal shows a prompt, runs a typed command and knows its size, also after a resize', async () => {
    const { browser } = app;
    await showHive(browser, SHELLS, 4);
    // Every pane draws its prompt before anything is typed or resized.
    for (const terminal of await terminalsOf(browser, SHELLS)) {
      await waitForText(browser, terminal.ptyId, /[$#] ?$/m, `no shell prompt in pane ${terminal.paneIndex}`);
      await browser.waitUntil(async () => (await brightPixelsOf(browser, terminal.ptyId)) > 0, {
        timeout: 5000,
        timeoutMsg: `pane ${terminal.paneIndex} holds its prompt but shows nothing of it`,
      });
    }
    const first = (await terminalsOf(browser, SHELLS)).find((t) => t.paneIndex === 0);

    await typeInto(browser, first.ptyId, 'echo "sum=$((40+2))" && pwd');
    await waitForText(browser, first.ptyId, /^sum=42$/m, 'the command output never arrived');
    assert.match(await bufferOf(browser, first.ptyId), new RegExp(`^${path.join(home.root, 'projects', SHELLS)}$`, 'm'));

    await typeInto(browser, first.ptyId, 'echo "size:$(stty size)"');
    const before = (await terminalsOf(browser, SHELLS)).find((t) => t.paneIndex === 0);
    assert.notDeepEqual([before.rows, before.cols], [24, 80]);
    await waitForText(browser, first.ptyId, new RegExp(`^size:${before.rows} ${before.cols}$`, 'm'), 'stty never showed the pane size');

    const { width, height } = await browser.getWindowSize();
    await browser.setWindowSize(Math.round(width * 0.7), Math.round(height * 0.75));
    await browser.waitUntil(
      async () => {
        const now = (await terminalsOf(browser, SHELLS)).find((t) => t.paneIndex === 0);
        return now.cols !== before.cols && now.rows !== before.rows;
      },
      { timeout: 10000, timeoutMsg: 'the terminal never refitted to the smaller window' },
    );
    // Settle past the fit debounce so the size read below is the final one.
    await browser.pause(300);
    const after = (await terminalsOf(browser, SHELLS)).find((t) => t.paneIndex === 0);
    await typeInto(browser, first.ptyId, 'echo "size:$(stty size)"');
    await waitForText(browser, first.ptyId, new RegExp(`^size:${after.rows} ${after.cols}$`, 'm'), 'stty never showed the new size');
    await browser.setWindowSize(width, height);
  });

  test('a command printing megabytes arrives whole: the buffer ends with its last line and nothing is dropped', async () => {
    const { browser } = app;
    const first = (await terminalsOf(browser, SHELLS)).find((t) => t.paneIndex === 0);
    const before = await countersOf(browser, first.ptyId);
    // About 2 MB, far beyond what the pane lets wait in its emulator at once; the marker
    // is computed by the shell so the echoed command line never matches it.
    await typeInto(browser, first.ptyId, 'seq 1 300000; echo "seq-done-$((6*7))"');
    await waitForText(browser, first.ptyId, /^300000\nseq-done-42$/m, 'the end of the output never arrived', {
      timeout: 300000,
      lastLines: 40,
    });

    const counters = await countersOf(browser, first.ptyId);
    assert.equal(counters.totalDropped, 0, 'output was dropped');
    // seq's lines with the terminal's CR LF: 2,288,895 characters plus the prompt and marker.
    assert.ok(counters.totalWritten - before.totalWritten > 2_288_895, JSON.stringify({ before, counters }));
    // The scrollback keeps the last lines of the output, each one after the one before it.
    const numbers = (await bufferOf(browser, first.ptyId)).split('\n').filter((l) => /^\d+$/.test(l)).map(Number);
    const kept = numbers.slice(numbers.lastIndexOf(300000) - 8999, numbers.lastIndexOf(300000) + 1);
    assert.deepEqual(kept, Array.from({ length: 9000 }, (_, i) => 291001 + i));
  });

  test('closing panes ends their sessions; a hive with two terminals', async () => {
    const { browser } = app;
    const stats = async () => (await app.invoke('read_pty_pool_stats')).value.per_hive[SHELLS] ?? 0;
    assert.equal(await stats(), 4);
    // Closing asks the backend first whether the pane runs a program, so each close is
    // awaited before the next: a second one sent at once would find the same pane active.
    for (const left of [3, 2]) {
      await browser.execute(() => window.__quellornTest.appBus.emit('dockview.close-active'));
      await browser.waitUntil(async () => (await terminalsOf(browser, SHELLS)).length === left, {
        timeout: 10000,
        timeoutMsg: `the closed pane's terminal stayed (wanted ${left} left)`,
      });
    }
    await browser.waitUntil(async () => (await stats()) === 2, { timeout: 10000, timeoutMsg: 'closed panes left their sessions running' });
    for (const t of await terminalsOf(browser, SHELLS)) await waitForText(browser, t.ptyId, /[$#] ?$/m, 'no prompt');
    await browser.pause(300);
    await app.screenshot('hive-two-terminals');
  });

  test("a worker slot's pane runs its agent CLI and counts as the hive's worker", async () => {
    const { browser } = app;
    await showHive(browser, WORKERS, 4);
    const terminals = await terminalsOf(browser, WORKERS);
    const worker = terminals.find((t) => t.paneIndex === 0);
    await waitForText(browser, worker.ptyId, /^FAKE-CLAUDE READY$/m, 'the agent CLI never started');
    await typeInto(browser, worker.ptyId, 'plan the orchard');
    await waitForText(browser, worker.ptyId, /^claude got: plan the orchard$/m, 'the agent CLI never read its input');

    // The other panes have no slot: plain shells, nothing typed into them.
    const plain = terminals.find((t) => t.paneIndex === 1);
    await waitForText(browser, plain.ptyId, /[$#] ?$/m, 'no prompt in a plain pane');
    assert.doesNotMatch(await bufferOf(browser, plain.ptyId), /claude/);
    await browser.$('span=1 worker').waitForDisplayed({ timeout: 5000 });
    await app.screenshot('hive-worker-terminal');
  });
});
