// Starts a real service on a free loopback port with a temporary data folder and a
// clock the test moves, and gives small request helpers.
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createService, DEFAULT_APP_ORIGIN } from '../src/server.js';

export const APP_ORIGIN = DEFAULT_APP_ORIGIN;

export async function startService(options = {}) {
  const dataDir = options.dataDir ?? mkdtempSync(path.join(os.tmpdir(), 'quellorn-service-test-'));
  const clock = { ms: options.startMs ?? Date.UTC(2025, 0, 15, 12, 0, 0) };
  const service = createService({ dataDir, now: () => clock.ms, log: () => {}, ...options });
  const base = await service.listen(0);
  return {
    service,
    base,
    dataDir,
    clock,
    advance(ms) {
      clock.ms += ms;
    },
    async stop({ keepData = false } = {}) {
      await service.close();
      if (!keepData) rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

/** fetch against the service; `token` adds the bearer header, `body` is sent as JSON. */
export async function call(base, method, pathname, { token, body, headers = {}, origin } = {}) {
  const init = { method, headers: { ...headers }, redirect: 'manual' };
  if (token) init.headers.Authorization = `Bearer ${token}`;
  if (origin) init.headers.Origin = origin;
  if (body !== undefined) {
    init.headers['Content-Type'] = 'application/json';
    init.body = typeof body === 'string' ? body : JSON.stringify(body);
  }
  const response = await fetch(base + pathname, init);
  const text = await response.text();
  let json;
  try {
    json = text === '' ? undefined : JSON.parse(text);
  } catch {
    json = undefined;
  }
  return { status: response.status, headers: response.headers, json, text };
}

/** Posts a landing-site form. */
export async function postForm(base, pathname, fields, { cookie } = {}) {
  const headers = { 'Content-Type': 'application/x-www-form-urlencoded' };
  if (cookie) headers.Cookie = cookie;
  const response = await fetch(base + pathname, {
    method: 'POST',
    headers,
    body: new URLSearchParams(fields).toString(),
    redirect: 'manual',
  });
  return { status: response.status, headers: response.headers, text: await response.text() };
}

export async function signUp(base, email = 'ada@example.com', password = 'correct horse', name = 'Ada') {
  const answer = await call(base, 'POST', '/v1/auth/sign-up/email', { body: { email, password, name } });
  if (answer.status !== 200) throw new Error(`sign-up failed: ${answer.status} ${answer.text}`);
  return answer.json;
}

/** A hand-off state as the desktop makes it. */
export function handoffState() {
  return Buffer.from(crypto.getRandomValues(new Uint8Array(24))).toString('base64url');
}
