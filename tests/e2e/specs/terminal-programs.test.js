// Full-screen programs in terminal panes of the real program: the emulator answers the
// queries such programs send at their start (mode, device attributes, cursor position,
// colours) and every answer reaches the program; vim and less run and the pane takes
// typed commands after them; the dividers between panes resize them with the mouse and
// the terminals refit, down to the session's own idea of its size.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { makeHome, startApp } from '../lib/app.js';
import { openHiveTab, settle } from '../lib/page.js';
import { startSecretService } from '../lib/secrets.js';
import { signIn, useSignedInService } from '../lib/signed-in.js';
import { bufferOf, pressInto, terminalsOf, typeInto, waitForTerminals, waitForText } from '../lib/terminals.js';

const EMAIL = 'programs@example.com';
const HIVE = 'full-screen';
const ESC = '\uE00C';

useSignedInService(EMAIL, 'Program Runner');

// Asks the terminal what full-screen programs ask at their start, reads each answer
// back the way such a program does, and prints it with ESC written out. A query left
// unanswered prints only its terminator after ten seconds.
const QUERIES = [
  '#!/bin/bash',
  'stty -echo -icanon',
  'ask() {',
  "  local answer=''",
  "  printf '%b' \"$1\"",
  '  IFS= read -r -s -d "$2" -t 10 answer',
  '  answer="$answer$2"',
  "  printf '%s=%s\\n' \"$3\" \"${answer//$'\\e'/ESC}\"",
  '}',
  "ask '\\033[?12$p' y decrqm",
  "ask '\\033[c' c da",
  "ask '\\033[6n' R cpr",
  "ask '\\033]11;?\\033\\\\' '\\' osc11",
  'stty sane',
  'echo "queries-done-$((6*7))"',
  '',
].join('\n');

describe('full-screen programs and pane sizes', () => {
  let home;
  let secrets;
  let app;
  let folder;

  before(async () => {
    home = makeHome();
    secrets = await startSecretService(home);
    app = await startApp({ home, secretService: secrets });
    folder = path.join(home.root, 'projects', HIVE);
    mkdirSync(folder, { recursive: true });
    writeFileSync(path.join(folder, 'queries.sh'), QUERIES);
    const made = await app.invoke('hive_create', { input: { id: HIVE, name: 'Full Screen', path: folder, color: 'jade' } });
    assert.equal(made.ok, true, JSON.stringify(made));
    await signIn(app.browser, EMAIL);
    await openHiveTab(app.browser, HIVE);
    await waitForTerminals(app.browser, HIVE, 4);
  });

  after(async () => {
    await app?.close();
    await secrets?.stop();
  });

  const pane = async (index) => (await terminalsOf(app.browser, HIVE)).find((t) => t.paneIndex === index);
  // A full-screen program has ended once its terminal is back on the normal screen.
  const normalScreen = (ptyId, what) =>
    app.browser.waitUntil(async () => (await terminalsOf(app.browser, HIVE)).find((t) => t.ptyId === ptyId)?.alternate === false, {
      timeout: 10000,
      timeoutMsg: what,
    });

  test("the emulator answers a program's queries, and the pane goes on drawing after them", async () => {
    const { browser } = app;
    const first = await pane(0);
    await waitForText(browser, first.ptyId, /[$#] ?$/m, 'no shell prompt');
    await typeInto(browser, first.ptyId, 'bash queries.sh');
    await waitForText(browser, first.ptyId, /^queries-done-42$/m, 'the queries never finished');
    const text = await bufferOf(browser, first.ptyId);
    // Mode 12 (the blinking cursor) is set; "1;2" is a VT100 with advanced video; the
    // cursor sits in the first column; the background is the terminal theme's.
    assert.match(text, /^decrqm=ESC\[\?12;1\$y$/m);
    assert.match(text, /^da=ESC\[\?1;2c$/m);
    assert.match(text, /^cpr=ESC\[\d+;1R$/m);
    assert.match(text, /^osc11=ESC\]11;rgb:0f0f\/1f1f\/1a1aESC\\$/m);

    // The same query straight from the shell: its answer arrives as typed input, and
    // what the shell prints next still shows.
    await typeInto(browser, first.ptyId, `printf '\\033[?12$p'; echo "after-$((40+2))"`);
    await waitForText(browser, first.ptyId, /^after-42$/m, 'the pane stopped after a mode query');
    // The answer is left on the shell's input line, as in any terminal; Ctrl+C drops it.
    await waitForText(browser, first.ptyId, /# 12;1\$y$/m, 'the answer never reached the shell');
    await pressInto(browser, first.ptyId, ['Control', 'c']);
    await typeInto(browser, first.ptyId, 'echo "typed-$((6*7))"');
    await waitForText(browser, first.ptyId, /^typed-42$/m, 'a typed command no longer showed');
  });

  test('vim and less run full screen, and the shell takes commands after them', async () => {
    const { browser } = app;
    const second = await pane(1);
    await waitForText(browser, second.ptyId, /[$#] ?$/m, 'no shell prompt');
    await typeInto(browser, second.ptyId, 'vim -n notes.txt');
    await waitForText(browser, second.ptyId, /"notes\.txt" \[New\]/, 'vim never drew its screen');
    assert.equal((await pane(1)).alternate, true, 'vim runs on the alternate screen');
    await typeInto(browser, second.ptyId, 'ihello from vim', { enter: false });
    await waitForText(browser, second.ptyId, /^-- INSERT --/m, 'vim never took the text');
    // Escape alone: vim reads an Escape followed at once by more keys as one key.
    await typeInto(browser, second.ptyId, ESC, { enter: false });
    await browser.waitUntil(async () => !/-- INSERT --/.test(await bufferOf(browser, second.ptyId)), {
      timeout: 10000,
      timeoutMsg: 'vim never left insert mode',
    });
    await app.screenshot('terminal-vim');
    await typeInto(browser, second.ptyId, ':wq');
    await normalScreen(second.ptyId, 'vim never ended');
    await typeInto(browser, second.ptyId, 'echo "after-vim-$((3+4))"');
    await waitForText(browser, second.ptyId, /^after-vim-7$/m, 'vim never gave the shell back');
    assert.equal(readFileSync(path.join(folder, 'notes.txt'), 'utf8'), 'hello from vim\n');

    await typeInto(browser, second.ptyId, 'seq 1 500 | less');
    await waitForText(browser, second.ptyId, /^1\n2\n3$/m, 'less never showed the start of its input');
    await typeInto(browser, second.ptyId, 'G', { enter: false });
    await waitForText(browser, second.ptyId, /^500$/m, 'less never went to the end');
    await app.screenshot('terminal-less');
    await typeInto(browser, second.ptyId, 'q', { enter: false });
    await normalScreen(second.ptyId, 'less never ended');
    await typeInto(browser, second.ptyId, 'echo "after-less-$((1+1))"');
    await waitForText(browser, second.ptyId, /^after-less-2$/m, 'the pane took no command after less');
  });

  test("dragging a divider resizes the panes on both sides, and each session learns its new size", async () => {
    const { browser } = app;
    const before = await terminalsOf(browser, HIVE);
    const sizeOf = (list, index) => list.find((t) => t.paneIndex === index);
    // The grid's dividers: the one between the columns, then one in each column.
    const sashes = await browser.execute((hiveId) =>
      [...document.querySelectorAll(`[data-dockview-host][data-hive-id="${hiveId}"] .dv-sash`)].map((s) => {
        const r = s.getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
      }), HIVE);
    const between = sashes.find((s) => s.height > s.width);
    const leftColumn = sashes.filter((s) => s.width > s.height).sort((a, b) => a.x - b.x)[0];
    assert.ok(between && leftColumn, JSON.stringify(sashes));

    const drag = (x, y, dx, dy) =>
      browser
        .action('pointer', { parameters: { pointerType: 'mouse' } })
        .move({ x: Math.round(x), y: Math.round(y) })
        .down({ button: 0 })
        .move({ x: Math.round(x + dx / 2), y: Math.round(y + dy / 2), duration: 100 })
        .move({ x: Math.round(x + dx), y: Math.round(y + dy), duration: 100 })
        .up({ button: 0 })
        .perform();
    // Away from the middle, where the column divider crosses the row dividers.
    await drag(between.x + between.width / 2, between.y + between.height / 4, -160, 0);
    await drag(leftColumn.x + leftColumn.width / 2, leftColumn.y + leftColumn.height / 2, 0, 90);

    let after;
    await browser.waitUntil(
      async () => {
        after = await terminalsOf(browser, HIVE);
        return (
          sizeOf(after, 0).cols < sizeOf(before, 0).cols &&
          sizeOf(after, 1).cols > sizeOf(before, 1).cols &&
          sizeOf(after, 0).rows > sizeOf(before, 0).rows &&
          sizeOf(after, 2).rows < sizeOf(before, 2).rows
        );
      },
      { timeout: 10000, timeoutMsg: `the terminals never refitted: ${JSON.stringify({ before, after })}` },
    );
    // Past the fit's debounce, the sizes are the final ones.
    await settle(browser);
    after = await terminalsOf(browser, HIVE);
    assert.equal(sizeOf(after, 3).rows, sizeOf(before, 3).rows, 'the right column kept its rows');
    for (const index of [0, 1]) {
      const t = sizeOf(after, index);
      await typeInto(browser, t.ptyId, 'echo "size:$(stty size)"');
      await waitForText(browser, t.ptyId, new RegExp(`^size:${t.rows} ${t.cols}$`, 'm'), `pane ${index} never learned its size`);
    }

    // The divider above the task board gives the grid more height.
    const board = await browser.$('[role="separator"][aria-label="Resize task board"]').getLocation();
    const boardSize = await browser.$('[role="separator"][aria-label="Resize task board"]').getSize();
    await drag(board.x + boardSize.width / 2, board.y + boardSize.height / 2, 0, 80);
    await browser.waitUntil(async () => sizeOf(await terminalsOf(browser, HIVE), 3).rows > sizeOf(after, 3).rows, {
      timeout: 10000,
      timeoutMsg: 'the terminals never grew as the task board shrank',
    });
    await settle(browser);
    await app.screenshot('panes-resized');
  });
});
