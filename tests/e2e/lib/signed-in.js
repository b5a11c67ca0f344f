// The service stand-in with one account, for specs that need the main screen:
// start it before the tests, sign in through the page's own form.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { before, after } from 'node:test';
import { createService } from '../../../service/src/server.js';
import { makeHome, startApp } from './app.js';
import { openHiveTab } from './page.js';
import { startSecretService } from './secrets.js';

const serviceUrl = new URL(process.env.QUELLORN_SERVICE_URL ?? 'http://127.0.0.1:47810');
const PASSWORD = 'a long enough password';

// Starts the stand-in on the port the page was built against and signs up `email`.
export async function startServiceWithAccount(email, name) {
  const dataDir = mkdtempSync(path.join(os.tmpdir(), 'quellorn-e2e-service-'));
  const service = createService({ dataDir, log: () => {} });
  const base = await service.listen(Number(serviceUrl.port));
  const answer = await fetch(`${base}/v1/auth/sign-up/email`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, password: PASSWORD, name }),
  });
  assert.equal(answer.status, 200);
  return {
    async close() {
      await service.close();
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

// Runs the stand-in with `email`'s account for the whole test file: started before its
// first test, closed after its last.
export function useSignedInService(email, name) {
  let service;
  before(async () => {
    service = await startServiceWithAccount(email, name);
  });
  after(async () => {
    await service?.close();
  });
}

export async function waitForMainScreen(browser) {
  await browser.$('header.titlebar').waitForDisplayed({ timeout: 20000 });
}

// Signs in with e-mail and password on the sign-in screen and waits for the main screen.
export async function signIn(browser, email) {
  await browser.$('#login-email').waitForDisplayed({ timeout: 20000 });
  await browser.$('#login-email').setValue(email);
  await browser.$('#login-password').setValue(PASSWORD);
  await browser.$('button=Sign in').click();
  await waitForMainScreen(browser);
}

// The stand-in with one account, a keyring for a fresh home and the program signed in on
// its main screen. close() ends them in the reverse order; a start that fails ends what
// it had started before it throws.
export async function startSignedInApp(email, name) {
  const service = await startServiceWithAccount(email, name);
  let secrets;
  let app;
  const close = async () => {
    await app?.close();
    await secrets?.stop();
    await service.close();
  };
  try {
    const home = makeHome();
    secrets = await startSecretService(home);
    app = await startApp({ home, secretService: secrets });
    await signIn(app.browser, email);
  } catch (error) {
    await close().catch(() => {});
    throw error;
  }
  return { app, close };
}

// The program signed in with one hive on a fresh folder `<home>/projects/<folder>`, which
// holds `dirs` (empty folders) and `files` (relative path -> text). `root` is the folder's
// real path, as the program reports paths. With `openTab` the hive's tab is open. The
// caller ends `app` and `secrets` (it may restart the program on the same home); a start
// that fails ends what it had started before it throws.
export async function startAppWithHive({ email, hive, folder, dirs = [], files = {}, openTab = false, env = {} }) {
  const home = makeHome();
  let secrets;
  let app;
  try {
    secrets = await startSecretService(home);
    const made = path.join(home.root, 'projects', folder);
    mkdirSync(made, { recursive: true });
    const root = realpathSync(made);
    for (const dir of dirs) mkdirSync(path.join(root, dir), { recursive: true });
    for (const [name, text] of Object.entries(files)) {
      mkdirSync(path.dirname(path.join(root, name)), { recursive: true });
      writeFileSync(path.join(root, name), text);
    }
    app = await startApp({ home, secretService: secrets, env });
    const created = await app.invoke('hive_create', { input: { color: 'jade', ...hive, path: root } });
    assert.equal(created.ok, true, JSON.stringify(created));
    await signIn(app.browser, email);
    if (openTab) await openHiveTab(app.browser, hive.id);
    return { app, home, secrets, root };
  } catch (error) {
    await app?.close().catch(() => {});
    await secrets?.stop().catch(() => {});
    home.remove();
    throw error;
  }
}
