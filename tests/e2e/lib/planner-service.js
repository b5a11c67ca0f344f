// The service stand-in with its planner, in the test's own process: an account with Zidoz
// in its wallet (a top-up paid on the stand-in's checkout page) and its session token.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createService } from '../../../service/src/server.js';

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
