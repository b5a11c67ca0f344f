// The file tree and the editor in the real program, each figure beside the backend command
// alone, measured in the same page of the same run:
// - a hive of 50,000 files: from asking for the Files pane until its first level is drawn,
//   against `fs_read_dir` of the hive folder, and beside a pane that draws one line of text
//   (a diff pane given no file shows only its notice) added and drawn the same way: what
//   any new pane costs the grid and the page's frames;
// - expanding a folder of 5,000 entries until its rows are drawn, against `fs_read_dir` of it;
// - opening a 5 MB file until its first line is painted, against `fs_read_file` of it;
// - typing into that file: each key from keydown to the frame that shows it (median, p99),
//   beside typing into a small file in the same editor.
// "Drawn" and "painted" are taken at the second animation frame after the DOM holds the
// rows or the line, which runs once the browser has painted the first.
//
// Run (a build with the page, against the service stand-in on its port):
//   cd tests/e2e && QUELLORN_SERVICE_URL=http://127.0.0.1:<port> QUELLORN_BIN=<build>/bin/quellorn \
//     xvfb-run -a -s "-screen 0 1920x1080x24" node bench/editor-files.mjs [rounds]
import { mkdirSync, realpathSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { makeHome, startApp } from '../lib/app.js';
import { startSecretService } from '../lib/secrets.js';
import { signIn, startServiceWithAccount } from '../lib/signed-in.js';

const ROUNDS = Number(process.argv[2] ?? 5);
const FOLDERS = 10;
const PER_FOLDER = 5000;
const KEYS = 200;
const HIVE = 'bench-files';
const EMAIL = 'bench-files@example.com';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const percentile = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.ceil((p / 100) * xs.length) - 1)];
const ms = (x) => `${x.toFixed(1)} ms`;

function makeHive(root) {
  for (let f = 0; f < FOLDERS; f++) {
    const folder = path.join(root, `folder-${String(f).padStart(2, '0')}`);
    mkdirSync(folder, { recursive: true });
    for (let i = 0; i < PER_FOLDER; i++) writeFileSync(path.join(folder, `file-${String(i).padStart(5, '0')}.ts`), '');
  }
  // About 5 MB of TypeScript, 100,000 lines.
  const line = (i) => `export const value${String(i).padStart(6, '0')} = compute(${i}, "some text to fill the line");\n`;
  const big = Array.from({ length: 68_000 }, (_, i) => line(i)).join('');
  writeFileSync(path.join(root, 'big.ts'), big);
  writeFileSync(path.join(root, 'small.ts'), big.slice(0, 2000));
  return big.length;
}

// In the page: resolves with the milliseconds from starting `step` until the second
// animation frame after its result is in the DOM. The page's security policy runs no
// script text, so each step is spelt out here.
const timeUntilDrawn = (browser, step, arg) =>
  browser.executeAsync(
    (which, a, done) => {
      const steps = {
        'one-line-pane': {
          start: () => window.__quellornTest.appBus.emit('dockview.add-pane', { kind: 'diff' }),
          ready: () => !!document.querySelector('[data-dockview-host] [role="alert"]'),
        },
        'files-pane': {
          start: () => window.__quellornTest.appBus.emit('dockview.add-pane', { kind: 'file-tree' }),
          // The list draws the rows that fit; the first one stands for the level.
          ready: () => !!document.querySelector(`[data-dockview-host] [data-testid="file-tree"] [data-path="${a.first}"]`),
        },
        expand: {
          start: () => document.querySelector(`[data-testid="file-tree"] [data-path="${a.folder}"]`).click(),
          ready: () => !!document.querySelector(`[data-testid="file-tree"] [data-path="${a.folder}/file-00000.ts"]`),
        },
        open: {
          start: () => window.__quellornTest.appBus.emit('editor.openFile', { filePath: a.file }),
          ready: () => {
            const line = document.querySelector('[data-testid="editor-pane"] .cm-content .cm-line');
            return !!line && line.textContent.startsWith('export const value000000');
          },
        },
      };
      const { start, ready } = steps[which];
      const t0 = performance.now();
      start();
      const poll = () => {
        if (ready()) requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t0)));
        else setTimeout(poll, 1);
      };
      poll();
    },
    step,
    arg,
  );

const timeCommand = (browser, name, args) =>
  browser.executeAsync(
    (n, a, done) => {
      const t0 = performance.now();
      window.__QUELLORN__.invoke(n, a).then((v) => done([performance.now() - t0, Array.isArray(v) ? v.length : String(v).length]));
    },
    name,
    args,
  );

const service = await startServiceWithAccount(EMAIL, 'Bench');
const home = makeHome();
const secrets = await startSecretService(home);
let app;
try {
  let root = path.join(home.root, 'projects', 'big-hive');
  mkdirSync(root, { recursive: true });
  console.log(`making ${FOLDERS * PER_FOLDER} files…`);
  const bigSize = makeHive(root);
  root = realpathSync(root);
  app = await startApp({ home, secretService: secrets });
  const { browser } = app;
  const made = await app.invoke('hive_create', { input: { id: HIVE, name: 'Big', path: root, color: 'jade' } });
  if (!made.ok) throw new Error(JSON.stringify(made));
  await signIn(browser, EMAIL);
  await browser.$(`.hive-tab[data-hive-id="${HIVE}"]`).click();
  await browser.$(`[data-dockview-host][data-hive-id="${HIVE}"]`).waitForDisplayed({ timeout: 20000 });
  const registered = await app.invoke('fs_register_hive_root', { hiveId: HIVE, root });
  if (!registered.ok) throw new Error(JSON.stringify(registered));

  const firstLevel = { pane: [], bare: [], oneLine: [] };
  const expand = { pane: [], bare: [] };
  const bigFolder = path.join(root, 'folder-03');
  for (let round = 0; round < ROUNDS; round++) {
    firstLevel.oneLine.push(await timeUntilDrawn(browser, 'one-line-pane', {}));
    await browser.execute(() => window.__quellornTest.appBus.emit('dockview.close-active'));
    await browser.waitUntil(() => browser.execute(() => !document.querySelector('[data-dockview-host] [role="alert"]')), { timeout: 10000 });
    firstLevel.bare.push((await timeCommand(browser, 'fs_read_dir', { path: root, opts: { include_hidden: false } }))[0]);
    firstLevel.pane.push(await timeUntilDrawn(browser, 'files-pane', { first: path.join(root, 'folder-00') }));
    expand.bare.push((await timeCommand(browser, 'fs_read_dir', { path: bigFolder, opts: { include_hidden: false } }))[0]);
    expand.pane.push(await timeUntilDrawn(browser, 'expand', { folder: bigFolder }));
    // Fold it again and close the pane, so the next round starts from nothing loaded.
    await browser.execute((p) => document.querySelector(`[data-testid="file-tree"] [data-path="${p}"]`).click(), bigFolder);
    await browser.execute(() => window.__quellornTest.appBus.emit('dockview.close-active'));
    await browser.waitUntil(() => browser.execute(() => !document.querySelector('[data-testid="file-tree"]')), { timeout: 10000 });
  }

  const bigFile = path.join(root, 'big.ts');
  const open = { editor: [], bare: [] };
  for (let round = 0; round < ROUNDS; round++) {
    open.bare.push((await timeCommand(browser, 'fs_read_file', { path: bigFile }))[0]);
    open.editor.push(await timeUntilDrawn(browser, 'open', { file: bigFile }));
    if (round < ROUNDS - 1) {
      await browser.execute(() => window.__quellornTest.appBus.emit('dockview.close-active'));
      await browser.waitUntil(() => browser.execute(() => !document.querySelector('[data-testid="editor-pane"]')), { timeout: 10000 });
    }
  }

  // Typing: each key's keydown until the second frame after it, in the big file and then,
  // for reference, in a small one in the same editor.
  const typeKeys = async () => {
    await browser.execute(() => {
      const content = document.querySelector('[data-testid="editor-pane"] .cm-content');
      window.__typing = [];
      content.addEventListener(
        'keydown',
        () => {
          const t0 = performance.now();
          requestAnimationFrame(() => requestAnimationFrame(() => window.__typing.push(performance.now() - t0)));
        },
        true,
      );
      content.focus();
    });
    for (let i = 0; i < KEYS; i++) await browser.keys(['x']);
    await browser.waitUntil(() => browser.execute((n) => window.__typing.length >= n, KEYS), { timeout: 60000 });
    return browser.execute(() => window.__typing);
  };
  const typing = await typeKeys();
  const smallFile = path.join(root, 'small.ts');
  await browser.execute((f) => window.__quellornTest.appBus.emit('editor.openFile', { filePath: f }), smallFile);
  await browser.waitUntil(
    () => browser.execute((f) => document.querySelector('[data-testid="editor-pane"] .quellorn-editor-root')?.dataset.filePath === f && !!document.querySelector('[data-testid="editor-pane"] .cm-line'), smallFile),
    { timeout: 20000 },
  );
  const typingSmall = await typeKeys();

  const row = (what, mine, bare) =>
    console.log(`${what}: ${ms(median(mine))} (median of ${mine.length}), ${ms(median(bare))} for the command alone, ratio ${(median(mine) / median(bare)).toFixed(1)}`);
  console.log(`hive of ${FOLDERS * PER_FOLDER} files, big file ${(bigSize / 1e6).toFixed(1)} MB`);
  row('Files pane, first level drawn', firstLevel.pane, firstLevel.bare);
  console.log(`a pane of one line of text, added and drawn the same way: ${ms(median(firstLevel.oneLine))}; Files pane/one-line pane ratio ${(median(firstLevel.pane) / median(firstLevel.oneLine)).toFixed(1)}`);
  row(`expanding a folder of ${PER_FOLDER}`, expand.pane, expand.bare);
  row('opening the big file to its first painted line', open.editor, open.bare);
  console.log(`typing in the big file, keydown to paint: median ${ms(median(typing))}, p99 ${ms(percentile(typing, 99))} over ${typing.length} keys`);
  console.log(`typing in a 2 kB file, same editor: median ${ms(median(typingSmall))}, p99 ${ms(percentile(typingSmall, 99))}; big/small median ratio ${(median(typing) / median(typingSmall)).toFixed(1)}`);
} finally {
  await app?.close().catch((error) => console.error(error));
  await secrets.stop();
  await service.close();
  home.remove();
}
