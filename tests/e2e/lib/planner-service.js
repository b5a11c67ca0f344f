// The service stand-in with its planner, in the test's own process: an account with Zidoz
// in its wallet (a top-up paid on the stand-in's checkout page) and its session token; and
// the program's steps every planner test takes (the hive open, an agent's worker terminal).
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createService } from '../../../service/src/server.js';
import { makeHome, startApp } from './app.js';
import { installFakeClis, waitForCliDetected } from './fake-clis.js';
import { openHiveTab, openPalette, paneTitles, testId } from './page.js';
import { startSecretService } from './secrets.js';
import { signIn } from './signed-in.js';

export const serviceUrl = new URL(process.env.QUELLORN_SERVICE_URL ?? 'http://127.0.0.1:47810');

export async function startPlannerService({ email, password, name }) {
  const dataDir = mkdtempSync(path.join(os.tmpdir(), 'quellorn-e2e-planner-'));
  const service = createService({ dataDir, log: () => {} });
  const base = await service.listen(Number(serviceUrl.port));
  const json = { 'Content-Type': 'application/json' };
  const signUp = await fetch(`${base}/v1/auth/sign-up/email`, { method: 'POST', headers: json, body: JSON.stringify({ email, password, name }) });
  assert.equal(signUp.status, 200);
  const { token } = await signUp.json();
  const topup = await fetch(`${base}/v1/billing/honey-topup`, {
    method: 'POST',
    headers: { ...json, Authorization: `Bearer ${token}` },
    body: JSON.stringify({ amount_usd: 10 }),
  });
  const { url } = await topup.json();
  const paid = await fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body: '' });
  assert.equal(paid.status, 200);
  return {
    base,
    dataDir,
    token,
    /** A call to the stand-in as the account's own client. */
    async call(method, route, body) {
      const response = await fetch(`${base}${route}`, {
        method,
        headers: { ...json, Authorization: `Bearer ${token}` },
        ...(body !== undefined ? { body: JSON.stringify(body) } : {}),
      });
      return { status: response.status, body: await response.json().catch(() => null) };
    },
    async close() {
      await service.close();
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

/** The `app` with a hive of `folder` open, signed in with the service's account. */
export async function openPlannerHive(app, { email, hiveId, name, folder }) {
  const made = await app.invoke('hive_create', { input: { id: hiveId, name, path: folder, color: 'jade' } });
  assert.equal(made.ok, true, JSON.stringify(made));
  await signIn(app.browser, email);
  await openHiveTab(app.browser, hiveId);
}

/**
 * Adds a worker terminal for the fake `claude` agent as the user adds one and waits for the
 * agent's banner in it; resolves the terminal ({ptyId, hiveId, ...}).
 */
export async function startAgentWorker(browser, hiveId, banner) {
  await openPalette(browser, 'add cli worker', 'hive.add-cli-worker');
  await browser.keys(['Enter']);
  await testId(browser, 'add-worker-dialog').waitForDisplayed({ timeout: 10000 });
  await waitForCliDetected(browser, 'claude');
  await testId(browser, 'cli-card-claude').click();
  await testId(browser, 'add-worker-dialog').$('button=Spawn').click();
  await browser.waitUntil(async () => (await paneTitles(browser, hiveId)).includes('Claude 1'), { timeout: 15000, timeoutMsg: 'no Claude pane' });
  return browser.waitUntil(
    async () => {
      const terminals = await browser.execute((id) => window.__quellornTerminals.list().filter((t) => t.hiveId === id), hiveId);
      for (const t of terminals) {
        const text = await browser.execute((ptyId) => window.__quellornTerminals.text(ptyId), t.ptyId);
        if (text?.includes(banner)) return t;
      }
      return false;
    },
    { timeout: 20000, timeoutMsg: 'the fake agent never started in a worker terminal' },
  );
}

/**
 * The program with a fake `claude` agent CLI (banner "fake claude agent: ready", each of
 * its sessions running the shell text `agentSession`), signed in with the stand-in's
 * account `email` and a hive of the fresh folder `<home>/projects/<folder>` open. The
 * caller ends `app` and `secrets`; a start that fails ends what it had started.
 */
export async function startPlannerApp({ email, hiveId, name, folder, agentSession }) {
  const home = makeHome();
  let secrets;
  let app;
  try {
    secrets = await startSecretService(home);
    const hiveFolder = path.join(home.root, 'projects', folder);
    mkdirSync(hiveFolder, { recursive: true });
    const clis = [{ name: 'claude', version: '1.4.2', banner: 'fake claude agent: ready', session: agentSession }];
    const { env } = installFakeClis(home.root, clis, { profiles: ['.profile', '.bashrc'] });
    app = await startApp({ home, secretService: secrets, env });
    await openPlannerHive(app, { email, hiveId, name, folder: hiveFolder });
    return { app, secrets, hiveFolder };
  } catch (error) {
    await app?.close().catch(() => {});
    await secrets?.stop().catch(() => {});
    home.remove();
    throw error;
  }
}
