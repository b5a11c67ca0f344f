// What a guesser, a thief of an old password or a crafted link tries: resets that leave
// old sessions alive, unlimited guessing of passwords and codes, redirects off the site,
// undecodable paths, ids that are object internals, answers whose work tells which
// accounts exist, and turning two-factor off with the password alone.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { call, handoffState, postForm, signUp, startService } from './helpers.js';
import { totpCode } from '../src/auth/totp.js';
import { hashPassword, verifyPassword } from '../src/auth/secrets.js';

const signIn = (s, email, password) => call(s.base, 'POST', '/v1/auth/sign-in/email', { body: { email, password } });

async function enableTwoFactor(s, token, password) {
  const enabled = await call(s.base, 'POST', '/v1/auth/two-factor/enable', { token, body: { password } });
  assert.equal(enabled.status, 200);
  const secret = new URL(enabled.json.totpURI).searchParams.get('secret');
  const verified = await call(s.base, 'POST', '/v1/auth/two-factor/verify-totp', { token, body: { code: totpCode(secret, s.clock.ms) } });
  assert.equal(verified.status, 200);
  // The next code belongs to the next time step: each step's code works once.
  s.advance(30 * 1000);
  return { secret, backupCodes: enabled.json.backupCodes };
}

describe('a password reset', () => {
  let s;
  before(async () => (s = await startService()));
  after(() => s.stop());

  const resetTokens = () =>
    s.service.mail.messages().map((mail) => /quellorn:\/\/reset-password\?token=([A-Za-z0-9_-]+)/.exec(mail)[1]);

  test('signs out every session of the account and voids its other links and browser sign-ins', async () => {
    const { token: signUpToken } = await signUp(s.base, 'ada@example.com', 'correct horse');
    const { token: desktopToken } = (await signIn(s, 'ada@example.com', 'correct horse')).json;
    const web = await postForm(s.base, '/sign-in', { email: 'ada@example.com', password: 'correct horse', next: '/' });
    const webCookie = web.headers.get('set-cookie').split(';')[0];
    const pendingState = handoffState();
    const pending = await postForm(s.base, '/desktop/authorize', { state: pendingState, email: 'ada@example.com', password: 'correct horse' });
    const pendingCode = new URL(pending.headers.get('location')).searchParams.get('code');
    const { token: otherToken } = await signUp(s.base, 'bob@example.com', 'bobs password');

    for (const email of ['ada@example.com', 'ada@example.com', 'bob@example.com']) {
      await call(s.base, 'POST', '/v1/auth/request-password-reset', { body: { email } });
    }
    const [first, second, bobs] = resetTokens();
    const reset = await call(s.base, 'POST', '/v1/auth/reset-password', { body: { token: first, newPassword: 'battery staple' } });
    assert.equal(reset.status, 200);

    for (const token of [signUpToken, desktopToken]) {
      assert.equal((await call(s.base, 'GET', '/v1/auth/get-session', { token })).status, 401);
    }
    const webPage = await (await fetch(`${s.base}/`, { headers: { Cookie: webCookie } })).text();
    assert.doesNotMatch(webPage, /Signed in as/);
    const exchange = await call(s.base, 'POST', '/v1/desktop-auth/exchange', { body: { code: pendingCode, state: pendingState } });
    assert.equal(exchange.status, 400);
    const secondReset = await call(s.base, 'POST', '/v1/auth/reset-password', { body: { token: second, newPassword: 'attackers pick' } });
    assert.equal(secondReset.status, 400);
    assert.equal((await signIn(s, 'ada@example.com', 'battery staple')).status, 200);

    // Another account keeps its session and its link.
    assert.equal((await call(s.base, 'GET', '/v1/auth/get-session', { token: otherToken })).status, 200);
    assert.equal((await call(s.base, 'POST', '/v1/auth/reset-password', { body: { token: bobs, newPassword: 'bobs new one' } })).status, 200);
  });
});

describe('attempt limits', () => {
  test('an account takes 10 wrong passwords, then even the right one waits for the window', async () => {
    const s = await startService();
    try {
      await signUp(s.base, 'ada@example.com', 'correct horse');
      await signUp(s.base, 'bob@example.com', 'bobs password');
      for (let i = 0; i < 10; i += 1) assert.equal((await signIn(s, 'ada@example.com', `wrong ${i}`)).status, 401);

      const locked = await signIn(s, 'ada@example.com', 'correct horse');
      assert.equal(locked.status, 429);
      assert.equal(locked.json.code, 'TOO_MANY_ATTEMPTS');
      assert.equal(locked.headers.get('retry-after'), String(15 * 60));
      // The landing site's form is held to the same count.
      const page = await postForm(s.base, '/sign-in', { email: 'ADA@example.com', password: 'correct horse', next: '/' });
      assert.equal(page.status, 429);
      assert.match(page.text, /Too many attempts/);
      // Another account from the same client is not held up.
      assert.equal((await signIn(s, 'bob@example.com', 'bobs password')).status, 200);

      s.advance(15 * 60 * 1000);
      assert.equal((await signIn(s, 'ada@example.com', 'correct horse')).status, 200);
    } finally {
      await s.stop();
    }
  });

  test('a client trying many accounts is held up, whichever account it names next', async () => {
    const s = await startService({
      attemptLimits: { account: { maxFailures: 100, windowMs: 60_000 }, client: { maxFailures: 3, windowMs: 60_000 } },
    });
    try {
      await signUp(s.base, 'ada@example.com', 'correct horse');
      for (const email of ['a@example.com', 'b@example.com', 'c@example.com']) {
        assert.equal((await signIn(s, email, 'guess')).status, 401);
      }
      assert.equal((await signIn(s, 'ada@example.com', 'correct horse')).status, 429);
      s.advance(60_000);
      assert.equal((await signIn(s, 'ada@example.com', 'correct horse')).status, 200);
    } finally {
      await s.stop();
    }
  });

  test('wrong two-factor codes count, at sign-in and on the account, and a password does not reset the count', async () => {
    const s = await startService();
    try {
      const { token } = await signUp(s.base, 'ada@example.com', 'correct horse');
      const { secret } = await enableTwoFactor(s, token, 'correct horse');
      const state = handoffState();
      const withCode = (code) => postForm(s.base, '/desktop/authorize', { state, email: 'ada@example.com', password: 'correct horse', code });
      for (let i = 0; i < 5; i += 1) {
        assert.equal((await withCode(String(100000 + i))).status, 401);
        // The right password on the desktop form (answered "use the browser") is no reset.
        assert.equal((await signIn(s, 'ada@example.com', 'correct horse')).status, 403);
      }
      for (let i = 0; i < 5; i += 1) {
        const wrong = await call(s.base, 'POST', '/v1/auth/two-factor/verify-totp', { token, body: { code: String(200000 + i) } });
        assert.equal(wrong.status, 400);
      }
      assert.equal((await withCode(totpCode(secret, s.clock.ms))).status, 429);
      const verify = await call(s.base, 'POST', '/v1/auth/two-factor/verify-totp', { token, body: { code: totpCode(secret, s.clock.ms) } });
      assert.equal(verify.status, 429);
    } finally {
      await s.stop();
    }
  });
});

describe('links and paths from outside', () => {
  let s;
  before(async () => {
    s = await startService();
    await signUp(s.base, 'ada@example.com', 'correct horse');
  });
  after(() => s.stop());

  const nextCases = [
    ['/pricing', '/pricing'],
    ['/checkout/abc?x=1#top', '/checkout/abc?x=1#top'],
    ['/caf\u00e9', '/caf%C3%A9'],
    ['//evil.example/', '/'],
    ['/\\evil.example', '/'],
    ['/\t/evil.example', '/'],
    ['/\n/evil.example', '/'],
    ['/\r\nSet-Cookie: x=1', '/'],
    ['/\u0000', '/'],
    ['https://evil.example/', '/'],
    ['javascript:alert(1)', '/'],
    ['pricing', '/'],
  ];
  for (const [next, expected] of nextCases) {
    test(`after sign-in, next ${JSON.stringify(next)} leads to ${expected}`, async () => {
      const answer = await postForm(s.base, '/sign-in', { email: 'ada@example.com', password: 'correct horse', next });
      assert.equal(answer.status, 303);
      assert.equal(answer.headers.get('location'), expected);
    });
  }

  test('the sign-in page carries only a safe next', async () => {
    const page = await (await fetch(`${s.base}/sign-in?next=${encodeURIComponent('/\t/evil.example')}`)).text();
    assert.match(page, /name="next" value="\/"/);
  });

  for (const [method, pathname] of [
    ['GET', '/checkout/%E0%A4%A'],
    ['GET', '/billing/portal/%'],
    ['POST', '/checkout/%ZZ'],
  ]) {
    test(`${method} ${pathname} (a malformed percent-escape) answers 400`, async () => {
      const answer = await call(s.base, method, pathname);
      assert.equal(answer.status, 400);
      assert.equal(answer.json.code, 'bad_request');
    });
  }

  test('a hive id "__proto__" is refused; one named like another object internal is kept as it is', async () => {
    const { token } = (await signIn(s, 'ada@example.com', 'correct horse')).json;
    const proto = await call(s.base, 'POST', '/v1/hives', { token, body: { id: '__proto__', name: 'x', path: '/p', color: '#112233' } });
    assert.equal(proto.status, 400);
    assert.equal(proto.json.code, 'invalid_hive');

    const internal = await call(s.base, 'POST', '/v1/hives', { token, body: { id: 'constructor', name: 'Ctor', path: '/c' } });
    assert.equal(internal.status, 201);
    assert.equal(internal.json.color, null);
    assert.equal(internal.json.registered_at, new Date(s.clock.ms).toISOString());
    const listed = await call(s.base, 'GET', '/v1/hives', { token });
    assert.deepEqual(listed.json.map((hive) => hive.id), ['constructor']);
  });
});

describe('answers that would tell which accounts exist', () => {
  const counted = { hash: 0, verify: 0 };
  const passwords = {
    hash: (password) => ((counted.hash += 1), hashPassword(password)),
    verify: (password, stored) => ((counted.verify += 1), verifyPassword(password, stored)),
  };
  let s;
  before(async () => {
    s = await startService({ passwords });
    await signUp(s.base, 'ada@example.com', 'correct horse');
  });
  after(() => s.stop());

  for (const [label, email] of [
    ['a known account', 'ada@example.com'],
    ['an unknown account', 'nobody@example.com'],
  ]) {
    test(`a wrong password for ${label} costs one key derivation and nothing else`, async () => {
      counted.hash = 0;
      counted.verify = 0;
      assert.equal((await signIn(s, email, 'wrong horse')).status, 401);
      assert.deepEqual(counted, { hash: 0, verify: 1 });
    });
  }

  test('a reset link that cannot be mailed still gets the answer an unknown address gets', async () => {
    const send = s.service.mail.send;
    s.service.mail.send = () => {
      throw new Error('mail server down');
    };
    try {
      const known = await call(s.base, 'POST', '/v1/auth/request-password-reset', { body: { email: 'ada@example.com' } });
      const unknown = await call(s.base, 'POST', '/v1/auth/request-password-reset', { body: { email: 'nobody@example.com' } });
      assert.deepEqual([known.status, known.text], [unknown.status, unknown.text]);
      assert.equal(known.status, 200);
    } finally {
      s.service.mail.send = send;
    }
  });
});

describe('turning two-factor off', () => {
  test('needs a current code or a backup code besides the password', async () => {
    const s = await startService();
    try {
      const { token } = await signUp(s.base, 'ada@example.com', 'correct horse');
      const { secret } = await enableTwoFactor(s, token, 'correct horse');
      const disable = (body) => call(s.base, 'POST', '/v1/auth/two-factor/disable', { token, body });

      const refusals = [
        [{ password: 'correct horse' }, 'TWO_FACTOR_CODE_REQUIRED'],
        [{ password: 'correct horse', code: '  ' }, 'TWO_FACTOR_CODE_REQUIRED'],
        [{ password: 'correct horse', code: totpCode(secret, s.clock.ms - 5 * 60 * 1000) }, 'INVALID_TWO_FACTOR_CODE'],
        [{ password: 'wrong horse', code: totpCode(secret, s.clock.ms) }, 'INVALID_PASSWORD'],
      ];
      for (const [body, code] of refusals) {
        const answer = await disable(body);
        assert.deepEqual([answer.status, answer.json.code], [400, code], JSON.stringify(body));
      }
      // Still on: the desktop's e-mail form is sent to the browser.
      assert.equal((await signIn(s, 'ada@example.com', 'correct horse')).status, 403);

      assert.equal((await disable({ password: 'correct horse', code: totpCode(secret, s.clock.ms) })).status, 200);
      assert.equal((await signIn(s, 'ada@example.com', 'correct horse')).status, 200);
    } finally {
      await s.stop();
    }
  });
});
