// Accounts and sessions: sign-up, e-mail sign-in, wrong passwords, sessions by bearer
// and by cookie, sign-out, what the data file keeps, and restarts.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { APP_ORIGIN, call, signUp, startService } from './helpers.js';

describe('e-mail sign-in and sessions', () => {
  let s;
  before(async () => {
    s = await startService();
    await signUp(s.base, 'ada@example.com', 'correct horse', 'Ada');
  });
  after(() => s.stop());

  test('listens on the loopback interface only', () => {
    assert.match(s.base, /^http:\/\/127\.0\.0\.1:\d+$/);
  });

  test('the right password gives a session token in the body and in "set-auth-token"', async () => {
    const answer = await call(s.base, 'POST', '/v1/auth/sign-in/email', {
      body: { email: '  ADA@example.com ', password: 'correct horse' },
    });
    assert.equal(answer.status, 200);
    assert.deepEqual(answer.json.user, { id: answer.json.user.id, email: 'ada@example.com', name: 'Ada' });
    // Only characters a WebSocket subprotocol may hold, so "session.<token>" is valid there.
    assert.match(answer.json.token, /^[A-Za-z0-9_-]{43}$/);
    assert.equal(answer.headers.get('set-auth-token'), answer.json.token);

    const session = await call(s.base, 'GET', '/v1/auth/get-session', { token: answer.json.token });
    assert.equal(session.status, 200);
    assert.equal(session.json.session.token, answer.json.token);
    assert.equal(session.json.user.email, 'ada@example.com');
  });

  const refusals = [
    { name: 'a wrong password', body: { email: 'ada@example.com', password: 'wrong horse' } },
    { name: 'an unknown e-mail', body: { email: 'bob@example.com', password: 'correct horse' } },
    { name: 'an empty password', body: { email: 'ada@example.com', password: '' } },
  ];
  for (const { name, body } of refusals) {
    test(`${name} is refused with 401 and a message`, async () => {
      const answer = await call(s.base, 'POST', '/v1/auth/sign-in/email', { body });
      assert.equal(answer.status, 401);
      assert.deepEqual(answer.json, { code: 'INVALID_EMAIL_OR_PASSWORD', message: 'Invalid email or password' });
      assert.equal(answer.headers.get('set-auth-token'), null);
    });
  }

  test('a body that is not JSON is refused before anything else', async () => {
    const answer = await call(s.base, 'POST', '/v1/auth/sign-in/email', {
      headers: { 'Content-Type': 'text/plain' },
      body: undefined,
    });
    assert.equal(answer.status, 415);
  });

  test('get-session: null without credentials, 401 for an unknown or malformed token', async () => {
    assert.deepEqual(await call(s.base, 'GET', '/v1/auth/get-session').then((a) => [a.status, a.json]), [200, null]);
    for (const token of ['x'.repeat(43), 'not a token']) {
      const answer = await call(s.base, 'GET', '/v1/auth/get-session', { token });
      assert.equal(answer.status, 401, token);
    }
  });

  test('the session cookie of a sign-in also identifies the session', async () => {
    const signIn = await call(s.base, 'POST', '/v1/auth/sign-in/email', {
      body: { email: 'ada@example.com', password: 'correct horse' },
    });
    const cookie = signIn.headers.get('set-cookie').split(';')[0];
    assert.match(signIn.headers.get('set-cookie'), /HttpOnly/);
    const session = await call(s.base, 'GET', '/v1/auth/get-session', { headers: { Cookie: cookie } });
    assert.equal(session.json.session.token, signIn.json.token);
  });

  test('sign-out ends the session for good', async () => {
    const { token } = (await call(s.base, 'POST', '/v1/auth/sign-in/email', {
      body: { email: 'ada@example.com', password: 'correct horse' },
    })).json;
    const out = await call(s.base, 'POST', '/v1/auth/sign-out', { token, body: '{}' });
    assert.equal(out.status, 200);
    assert.equal((await call(s.base, 'GET', '/v1/auth/get-session', { token })).status, 401);
    assert.equal((await call(s.base, 'GET', '/v1/honey/wallet', { token })).status, 401);
  });

  test('sign-up refuses a second account for the same address and short passwords', async () => {
    const twice = await call(s.base, 'POST', '/v1/auth/sign-up/email', {
      body: { email: 'Ada@Example.com', password: 'another one', name: null },
    });
    assert.equal(twice.status, 422);
    const short = await call(s.base, 'POST', '/v1/auth/sign-up/email', {
      body: { email: 'cy@example.com', password: 'short' },
    });
    assert.equal(short.status, 400);
  });

  test('the data file keeps no password and no token in the clear, and only its owner reads it', async () => {
    const { token } = (await call(s.base, 'POST', '/v1/auth/sign-in/email', {
      body: { email: 'ada@example.com', password: 'correct horse' },
    })).json;
    const file = path.join(s.dataDir, 'service.json');
    const text = readFileSync(file, 'utf8');
    assert.ok(!text.includes('correct horse'));
    assert.ok(!text.includes(token));
    assert.match(text, /scrypt\$/);
    assert.equal(statSync(file).mode & 0o777, 0o600);
    assert.equal(statSync(s.dataDir).mode & 0o777, 0o700);
  });
});

describe('the desktop page origin', () => {
  let s;
  before(async () => (s = await startService()));
  after(() => s.stop());

  test('gets its own origin back with credentials and the token header exposed', async () => {
    const answer = await call(s.base, 'GET', '/v1/auth/get-session', { origin: APP_ORIGIN });
    assert.equal(answer.headers.get('access-control-allow-origin'), APP_ORIGIN);
    assert.equal(answer.headers.get('access-control-allow-credentials'), 'true');
    assert.match(answer.headers.get('access-control-expose-headers'), /set-auth-token/);
  });

  test('a preflight of the page is allowed, one of another origin is not', async () => {
    const headers = { 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'authorization, content-type' };
    const ours = await call(s.base, 'OPTIONS', '/v1/auth/sign-in/email', { origin: APP_ORIGIN, headers });
    assert.equal(ours.status, 204);
    assert.match(ours.headers.get('access-control-allow-headers'), /Authorization/);
    const theirs = await call(s.base, 'OPTIONS', '/v1/auth/sign-in/email', { origin: 'https://evil.example', headers });
    assert.equal(theirs.headers.get('access-control-allow-origin'), null);
    assert.equal(theirs.headers.get('access-control-allow-methods'), null);
  });
});

test('accounts and sessions survive a restart over the same data folder', async () => {
  const first = await startService();
  const { token } = await signUp(first.base, 'eve@example.com', 'long enough');
  await first.stop({ keepData: true });

  const second = await startService({ dataDir: first.dataDir });
  try {
    const session = await call(second.base, 'GET', '/v1/auth/get-session', { token });
    assert.equal(session.json.user.email, 'eve@example.com');
    const signIn = await call(second.base, 'POST', '/v1/auth/sign-in/email', {
      body: { email: 'eve@example.com', password: 'long enough' },
    });
    assert.equal(signIn.status, 200);
  } finally {
    await second.stop();
  }
});

test('a session ends when it expires', async () => {
  const s = await startService();
  try {
    const { token } = await signUp(s.base);
    s.advance(31 * 24 * 3600 * 1000);
    assert.equal((await call(s.base, 'GET', '/v1/auth/get-session', { token })).status, 401);
  } finally {
    await s.stop();
  }
});
