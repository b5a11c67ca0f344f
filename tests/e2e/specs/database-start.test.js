// What the user meets when the local database is not as it should be at start: a
// damaged file is set aside and the page says what moved where; a database that cannot
// be opened at all stops the start with a dialog instead of a line on standard error.
// Folders and files found open to others are made private on the way.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { makeHome, programPath, startApp } from '../lib/app.js';
import { settle } from '../lib/page.js';

const mode = (file) => statSync(file).mode & 0o777;

test('a damaged database is set aside, the page says where it went, once, and the data stays private', async () => {
  const home = makeHome();
  const dataDir = path.join(home.env.XDG_DATA_HOME, 'quellorn');
  mkdirSync(dataDir, { recursive: true });
  chmodSync(dataDir, 0o755);
  const garbage = Buffer.alloc(16384, 'Quellorn? no, garbage. ');
  writeFileSync(path.join(dataDir, 'quellorn.db'), garbage, { mode: 0o644 });

  const app = await startApp({ home });
  try {
    const title = 'Local database set aside';
    await app.browser.waitUntil(() => app.browser.execute((t) => document.body.textContent.includes(t), title), {
      timeout: 20000,
      timeoutMsg: 'the page never told about the damaged database',
    });
    await settle(app.browser);
    await app.screenshot('database-set-aside-notice');

    const setAside = readdirSync(dataDir).filter((name) => /^quellorn\.db\.corrupt-\d+$/.test(name));
    assert.equal(setAside.length, 1, readdirSync(dataDir).join(', '));
    const setAsidePath = path.join(dataDir, setAside[0]);
    assert.deepEqual(readFileSync(setAsidePath), garbage);

    const text = await app.browser.execute((t) => {
      const toast = [...document.querySelectorAll('li')].find((li) => li.textContent.includes(t));
      return toast?.textContent ?? '';
    }, title);
    assert.ok(text.includes(path.join(dataDir, 'quellorn.db')), text);
    assert.ok(text.includes(setAsidePath), text);
    assert.ok(text.includes('file is not a database'), text);

    // Told once: the page has taken the notice.
    assert.deepEqual(await app.invoke('db_recovery_notice'), { ok: true, value: null });

    assert.equal(mode(dataDir), 0o700);
    for (const name of ['quellorn.db', 'quellorn.db-wal', 'quellorn.db-shm', setAside[0]]) {
      assert.equal(mode(path.join(dataDir, name)), 0o600, name);
    }
  } finally {
    await app.close();
  }
});

// Runs a program on the test's display and resolves its output once it ends.
function run(command, args, env, timeoutMs) {
  const child = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => (stdout += d));
  child.stderr.on('data', (d) => (stderr += d));
  const ended = new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`${path.basename(command)} did not end within ${timeoutMs} ms: ${stderr}`));
    }, timeoutMs);
    child.on('exit', (code) => {
      clearTimeout(timer);
      resolve({ code, stdout, stderr });
    });
  });
  return { child, ended };
}

test('a database that cannot be opened stops the start with a dialog that names it', async () => {
  assert.ok(process.env.DISPLAY, 'run the tests under xvfb-run');
  const home = makeHome();
  try {
    // A folder where the file belongs: SQLite cannot open it, as in a read-only data
    // folder (which a test running as root cannot make).
    const database = path.join(home.env.XDG_DATA_HOME, 'quellorn', 'quellorn.db');
    mkdirSync(database, { recursive: true });
    // As root in a container WebKit's own sandbox cannot start; tests only.
    const env = { ...process.env, ...home.env, WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: '1' };
    const program = run(programPath, [], env, 60000);

    const title = 'Quellorn \u2014 Database error';
    const search = await run('xdotool', ['search', '--sync', '--name', title], env, 30000).ended;
    assert.equal(search.code, 0, search.stderr);
    const window = search.stdout.split('\n')[0];
    assert.equal(program.child.exitCode, null, 'the program waits for the dialog');
    assert.equal((await run('xdotool', ['windowfocus', '--sync', window], env, 10000).ended).code, 0);
    assert.equal((await run('xdotool', ['key', 'Return'], env, 10000).ended).code, 0);

    const ended = await program.ended;
    assert.equal(ended.code, 1);
    assert.ok(
      ended.stderr.includes(
        `${title}\nQuellorn cannot start because its local database could not be opened.\n\nDatabase: ${database}\n\n` +
          'open local sqlite database (after recovery attempt): sqlite error: unable to open database file\n',
      ),
      ended.stderr,
    );
  } finally {
    home.remove();
  }
});
