// Signing in to the real program against the local stand-in of the remote service:
// the sign-in screen, e-mail sign-in, a restart that finds the token in the Secret
// Service, the settings dialog's subscription and wallet, sign-out, the browser
// hand-off through the system browser and a second start, and the title bar's
// window buttons.
//
// The program must be built against the stand-in's origin, which is QUELLORN_SERVICE_URL
// (default http://127.0.0.1:47810): the page's service bases and its security policy
// are fixed at build time. The tests start the stand-in on that port themselves.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { makeHome, programPath, runProgram, startApp, waitForProgramExit } from '../lib/app.js';
import { installFakeBrowser } from '../lib/fake-browser.js';
import { settle } from '../lib/page.js';
import { startSecretService } from '../lib/secrets.js';
import { waitForMainScreen } from '../lib/signed-in.js';
import { startWindowManager } from '../lib/window-manager.js';
import { createService } from '../../../service/src/server.js';

const serviceUrl = new URL(process.env.QUELLORN_SERVICE_URL ?? 'http://127.0.0.1:47810');
const EMAIL = 'ada@example.com';
const PASSWORD = 'correct horse battery';

let service;
let serviceBase;
let serviceData;

async function api(method, pathname, { token, body } = {}) {
  const headers = {};
  if (token) headers.Authorization = `Bearer ${token}`;
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  const response = await fetch(`${serviceBase}${pathname}`, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: response.status, json: await response.json().catch(() => undefined) };
}

// An account with the Pro plan, paid through the stand-in's checkout page, and a $20 top-up.
async function makeAccount() {
  const { json } = await api('POST', '/v1/auth/sign-up/email', { body: { email: EMAIL, password: PASSWORD, name: 'Ada' } });
  const pay = async (url) => {
    const answer = await fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body: '' });
    assert.equal(answer.status, 200, `paying ${url}`);
  };
  await pay((await api('POST', '/v1/billing/checkout', { token: json.token, body: { plan_id: 'pro', billing_period: 'month' } })).json.url);
  await pay((await api('POST', '/v1/billing/honey-topup', { token: json.token, body: { amount_usd: 20 } })).json.url);
  await api('POST', '/v1/auth/sign-out', { token: json.token, body: {} });
}

before(async () => {
  serviceData = mkdtempSync(path.join(os.tmpdir(), 'quellorn-e2e-service-'));
  service = createService({ dataDir: serviceData, log: () => {} });
  try {
    serviceBase = await service.listen(Number(serviceUrl.port));
  } catch (error) {
    throw new Error(`the stand-in service cannot listen on ${serviceUrl.origin} (${error.message}); is another one running?`);
  }
  await makeAccount();
});

after(async () => {
  await service?.close();
  rmSync(serviceData, { recursive: true, force: true });
});

// ---- page helpers

const byLabel = (browser, label) => browser.$(`aria/${label}`);

// Numbers are shown for the user's locale; compare them without group separators.
const ungrouped = (text) => text.replace(/(\d)[,.\u00a0\u202f' ](?=\d{3}(?!\d))/g, '$1');

async function waitForLoginScreen(browser) {
  await browser.$('button=Continue in browser').waitForDisplayed({ timeout: 20000 });
}

async function storedToken(app) {
  const answer = await app.invoke('auth_token_get');
  assert.equal(answer.ok, true, JSON.stringify(answer));
  return answer.value;
}

const activeTab = (browser) => browser.$('.hive-tab[data-active="true"]').getAttribute('data-hive-id');

async function openSettingsOn(browser, sectionName) {
  await (await byLabel(browser, 'Open settings')).click();
  const dialog = browser.$('[role="dialog"]');
  await dialog.waitForDisplayed();
  await dialog.$(`button=${sectionName}`).click();
  return dialog;
}

async function closeDialog(browser) {
  await browser.keys('Escape');
  await browser.$('[role="dialog"]').waitForDisplayed({ reverse: true });
}

describe('signing in with e-mail, restart, settings and sign-out', () => {
  let home;
  let secrets;
  let app;

  before(async () => {
    home = makeHome();
    secrets = await startSecretService(home);
  });
  after(async () => {
    await app?.close({ keepHome: true }).catch(() => {});
    await secrets?.stop();
    home?.remove();
  });

  test('a fresh start shows the sign-in screen', async () => {
    app = await startApp({ home, secretService: secrets });
    await waitForLoginScreen(app.browser);
    assert.equal(await storedToken(app), null);
    assert.equal(await app.browser.$('header.titlebar').isExisting(), false);
    await settle(app.browser);
    await app.screenshot('sign-in-screen');
  });

  test('a wrong password is shown under the form and keeps the sign-in screen', async () => {
    const { browser } = app;
    await browser.$('#login-email').setValue(EMAIL);
    await browser.$('#login-password').setValue('not the password');
    await browser.$('button=Sign in').click();
    const alert = browser.$('main [role="alert"]');
    await alert.waitForDisplayed();
    assert.equal(await alert.getText(), 'Invalid email or password');
    assert.equal(await storedToken(app), null);
  });

  test('e-mail sign-in shows the main screen and keeps the token in the Secret Service', async () => {
    const { browser } = app;
    // Two hives, the second remembered as current, for the main screen to load.
    for (const [id, name, color] of [['hive-api', 'api', 'sky'], ['hive-web', 'web', '#ff8800']]) {
      const folder = path.join(home.root, 'projects', name);
      mkdirSync(folder, { recursive: true });
      const created = await app.invoke('hive_create', { input: { id, name, path: folder, color } });
      assert.equal(created.ok, true, JSON.stringify(created));
    }
    assert.equal((await app.invoke('app_kv_set', { key: 'current_hive_id', value: 'hive-web' })).ok, true);
    await browser.$('#login-password').clearValue();
    await browser.$('#login-password').setValue(PASSWORD);
    await browser.$('button=Sign in').click();
    await waitForMainScreen(browser);
    const token = await storedToken(app);
    assert.match(token, /^[A-Za-z0-9_-]{43}$/);
    const session = await api('GET', '/v1/auth/get-session', { token });
    assert.equal(session.json.user.email, EMAIL);
    // The wallet's balance reaches the title bar: 100,000 of the plan and 21,000 topped up.
    await browser.waitUntil(async () => ungrouped(await browser.$('[data-testid="titlebar-honey"]').getText()) === '121000', {
      timeoutMsg: 'the title bar never showed the balance',
    });
    assert.deepEqual(await browser.$$('.hive-tab').map((tab) => tab.getAttribute('data-hive-id')), ['hive-api', 'hive-web']);
    assert.equal(await activeTab(browser), 'hive-web');
    await (await byLabel(browser, 'Explorer')).click();
    await browser.$('aside[aria-label="Explorer panel"]').waitForDisplayed();
    assert.match(await browser.$('footer.status-bar').getText(), /projects\/web/);
    await settle(browser);
    await app.screenshot('main-screen');
  });

  test('a click on a tab makes its hive current and remembers it', async () => {
    const { browser } = app;
    await browser.$('.hive-tab[data-hive-id="hive-api"]').click();
    await browser.waitUntil(async () => (await activeTab(browser)) === 'hive-api');
    await browser.waitUntil(async () => (await app.invoke('app_kv_get', { key: 'current_hive_id' })).value === 'hive-api', {
      timeoutMsg: 'the current hive was not remembered',
    });
  });

  test("the settings dialog shows the stand-in's subscription and wallet", async () => {
    const { browser } = app;
    const dialog = await openSettingsOn(browser, 'Subscription');
    const card = dialog.$('[data-testid="subscription-card"]');
    await card.waitForDisplayed();
    const text = ungrouped(await card.getText());
    assert.match(text, /Pro/);
    assert.match(text, /Monthly — renews \d{4}-\d{2}-\d{2}/);
    assert.match(text, /Active/);
    assert.match(text, /0 \/ 100000/);
    await settle(browser);
    await app.screenshot('settings-subscription');

    await dialog.$('button=Zidoz').click();
    const wallet = dialog.$('[data-testid="wallet-card"]');
    await wallet.waitForDisplayed();
    assert.match(ungrouped(await wallet.getText()), /121000 Zidoz/);
    assert.match(ungrouped(await wallet.getText()), /100000 plan \+ 21000 topup/);
    assert.match(ungrouped(await dialog.getText()), /Top-up\s*\+21000/);
    await closeDialog(browser);
  });

  test('a restart goes straight to the main screen with the token from the Secret Service', async () => {
    const token = await storedToken(app);
    await app.close({ keepHome: true });
    app = await startApp({ home, secretService: secrets });
    await waitForMainScreen(app.browser);
    assert.equal(await app.browser.$('button=Continue in browser').isExisting(), false);
    assert.equal(await storedToken(app), token);
    // The current hive and the open sidebar came back too.
    await app.browser.waitUntil(async () => (await activeTab(app.browser)) === 'hive-api');
    assert.equal(await app.browser.$('aside[aria-label="Explorer panel"]').isDisplayed(), true);
  });

  test('sign-out returns to the sign-in screen and ends the session at the service', async () => {
    const { browser } = app;
    const token = await storedToken(app);
    await openSettingsOn(browser, 'Account');
    await browser.$('button=Sign out').click();
    await waitForLoginScreen(browser);
    assert.equal(await storedToken(app), null);
    assert.equal((await api('GET', '/v1/auth/get-session', { token })).status, 401);
  });
});

describe('browser sign-in hand-off', () => {
  test('the system browser signs in on the landing page and the link comes back as a second start', async () => {
    const home = makeHome();
    const secrets = await startSecretService(home);
    const browserLog = installFakeBrowser(home, { email: EMAIL, password: PASSWORD, program: programPath });
    let app;
    try {
      app = await startApp({ home, secretService: secrets });
      await waitForLoginScreen(app.browser);
      await app.browser.$('button=Continue in browser').click();
      await app.browser.$('button=Waiting for browser...').waitForExist({ timeout: 5000 });
      await waitForMainScreen(app.browser);

      const [visit] = browserLog.entries();
      assert.ok(visit && !visit.error, JSON.stringify(browserLog.entries()));
      assert.equal(new URL(visit.url).pathname, '/desktop/authorize');
      assert.match(visit.state, /^[A-Za-z0-9_-]{32}$/);
      assert.equal(visit.secondStartStatus, 0);
      const token = await storedToken(app);
      assert.equal((await api('GET', '/v1/auth/get-session', { token })).json.user.email, EMAIL);

      // The same link again (a replay) is refused: the state was used up.
      await runProgram([visit.link], app.env);
      await app.browser.$('//*[contains(text(), "Sign-in could not be verified")]').waitForDisplayed({ timeout: 10000 });
      assert.equal(await storedToken(app), token);
    } finally {
      await app?.close({ keepHome: true });
      await secrets.stop();
      home.remove();
    }
  });

  test('a reset link that starts the program opens the reset dialog', async () => {
    const home = makeHome();
    const secrets = await startSecretService(home);
    let app;
    try {
      app = await startApp({ home, secretService: secrets, args: ['quellorn://reset-password?token=abc'] });
      await app.browser.$('h2=Reset your password').waitForDisplayed({ timeout: 20000 });
    } finally {
      await app?.close({ keepHome: true });
      await secrets.stop();
      home.remove();
    }
  });
});

describe("the title bar's window buttons", () => {
  let wm;
  let app;
  let home;
  let secrets;

  before(async () => {
    wm = await startWindowManager();
    home = makeHome();
    secrets = await startSecretService(home);
    app = await startApp({ home, secretService: secrets });
    await waitForLoginScreen(app.browser);
    await app.browser.$('#login-email').setValue(EMAIL);
    await app.browser.$('#login-password').setValue(PASSWORD);
    await app.browser.$('button=Sign in').click();
    await waitForMainScreen(app.browser);
  });
  after(async () => {
    await app?.close().catch(() => {});
    await secrets?.stop();
    await wm?.stop();
    home?.remove();
  });

  const windowState = async (name) => (await app.invoke(`plugin:window|${name}`, { label: 'main' })).value;
  const waitForState = (name, expected) =>
    app.browser.waitUntil(async () => (await windowState(name)) === expected, {
      timeout: 10000,
      timeoutMsg: `${name} never became ${expected}`,
    });

  test('maximise and restore', async () => {
    const { browser } = app;
    assert.equal(await windowState('is_maximized'), false);
    await (await byLabel(browser, 'Maximize')).click();
    await waitForState('is_maximized', true);
    await browser.waitUntil(async () => (await browser.$('header.titlebar').getAttribute('data-maximized')) === '1');
    await (await byLabel(browser, 'Restore')).click();
    await waitForState('is_maximized', false);
    await browser.waitUntil(async () => (await browser.$('header.titlebar').getAttribute('data-maximized')) === '0');
  });

  test('minimise, and a second start brings the window back', async () => {
    await (await byLabel(app.browser, 'Minimize')).click();
    await waitForState('is_minimized', true);
    const second = await runProgram([], app.env);
    assert.equal(second.code, 0, second.stderr);
    await waitForState('is_minimized', false);
  });

  test('close ends the program', async () => {
    const { browser } = app;
    const close = await browser.$('button.titlebar__control--close');
    // The window may go away before the driver has answered the click itself.
    await close.click().catch(() => {});
    await waitForProgramExit(home, 15000);
  });
});
