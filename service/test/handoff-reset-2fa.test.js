// The browser sign-in hand-off, password reset links and two-factor codes.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { call, handoffState, postForm, signUp, startService } from './helpers.js';
import { base32Decode, hotp, totpCode } from '../src/auth/totp.js';

function callbackOf(location) {
  const url = new URL(location);
  assert.equal(url.protocol, 'quellorn:');
  assert.equal(url.host, 'auth');
  assert.equal(url.pathname, '/callback');
  return { code: url.searchParams.get('code'), state: url.searchParams.get('state') };
}

describe('browser sign-in hand-off', () => {
  let s;
  before(async () => {
    s = await startService();
    await signUp(s.base, 'ada@example.com', 'correct horse');
  });
  after(() => s.stop());

  test('the landing page asks to sign in and ends in a callback link with the same state', async () => {
    const state = handoffState();
    const page = await fetch(`${s.base}/desktop/authorize?state=${state}`);
    assert.equal(page.status, 200);
    assert.match(page.headers.get('content-security-policy'), /default-src 'none'/);
    const body = await page.text();
    assert.match(body, new RegExp(`name="state" value="${state}"`));

    const posted = await postForm(s.base, '/desktop/authorize', { state, email: 'ada@example.com', password: 'correct horse' });
    assert.equal(posted.status, 303);
    const callback = callbackOf(posted.headers.get('location'));
    assert.equal(callback.state, state);

    const exchanged = await call(s.base, 'POST', '/v1/desktop-auth/exchange', { body: callback });
    assert.equal(exchanged.status, 200);
    assert.equal(exchanged.json.user.email, 'ada@example.com');
    const session = await call(s.base, 'GET', '/v1/auth/get-session', { token: exchanged.json.token });
    assert.equal(session.status, 200);

    // The code works once.
    const again = await call(s.base, 'POST', '/v1/desktop-auth/exchange', { body: callback });
    assert.equal(again.status, 400);
  });

  test('a browser already signed in on the site only confirms', async () => {
    const signIn = await postForm(s.base, '/sign-in', { email: 'ada@example.com', password: 'correct horse', next: '/' });
    assert.equal(signIn.status, 303);
    const cookie = signIn.headers.get('set-cookie').split(';')[0];
    const state = handoffState();
    const page = await (await fetch(`${s.base}/desktop/authorize?state=${state}`, { headers: { Cookie: cookie } })).text();
    assert.match(page, /as <strong>ada@example\.com<\/strong>/);
    const posted = await postForm(s.base, '/desktop/authorize', { state }, { cookie });
    assert.equal(callbackOf(posted.headers.get('location')).state, state);
  });

  test('a code with another state, an expired code, a bad password or a bad state is refused', async () => {
    const state = handoffState();
    const posted = await postForm(s.base, '/desktop/authorize', { state, email: 'ada@example.com', password: 'correct horse' });
    const { code } = callbackOf(posted.headers.get('location'));
    const otherState = await call(s.base, 'POST', '/v1/desktop-auth/exchange', { body: { code, state: handoffState() } });
    assert.equal(otherState.status, 400);
    // The failed try used the code up as well.
    assert.equal((await call(s.base, 'POST', '/v1/desktop-auth/exchange', { body: { code, state } })).status, 400);

    const late = callbackOf(
      (await postForm(s.base, '/desktop/authorize', { state, email: 'ada@example.com', password: 'correct horse' })).headers.get(
        'location',
      ),
    );
    s.advance(5 * 60 * 1000 + 1);
    assert.equal((await call(s.base, 'POST', '/v1/desktop-auth/exchange', { body: late })).status, 400);

    const wrong = await postForm(s.base, '/desktop/authorize', { state, email: 'ada@example.com', password: 'wrong horse' });
    assert.equal(wrong.status, 401);
    assert.equal(wrong.headers.get('location'), null);

    for (const bad of ['short', `${'a'.repeat(20)}<script>`]) {
      const page = await fetch(`${s.base}/desktop/authorize?state=${encodeURIComponent(bad)}`);
      assert.equal(page.status, 400);
      assert.ok(!(await page.text()).includes('<script>'));
    }
  });
});

describe('password reset', () => {
  let s;
  before(async () => {
    s = await startService({ resetTokenTtlMs: 60 * 60 * 1000 });
    await signUp(s.base, 'ada@example.com', 'correct horse');
  });
  after(() => s.stop());

  const lastResetToken = () => {
    const mails = s.service.mail.messages();
    const found = /quellorn:\/\/reset-password\?token=([A-Za-z0-9_-]+)/.exec(mails.at(-1) ?? '');
    return found?.[1];
  };

  test('a reset link is mailed, works once, and sets the new password', async () => {
    const asked = await call(s.base, 'POST', '/v1/auth/request-password-reset', { body: { email: 'ada@example.com' } });
    assert.equal(asked.status, 200);
    const token = lastResetToken();
    assert.ok(token);
    assert.match(s.service.mail.messages().at(-1), new RegExp(`${s.base}/reset-password\\?token=${token}`));

    const reset = await call(s.base, 'POST', '/v1/auth/reset-password', { body: { token, newPassword: 'battery staple' } });
    assert.equal(reset.status, 200);
    const twice = await call(s.base, 'POST', '/v1/auth/reset-password', { body: { token, newPassword: 'another pass' } });
    assert.equal(twice.status, 400);

    const oldPassword = await call(s.base, 'POST', '/v1/auth/sign-in/email', { body: { email: 'ada@example.com', password: 'correct horse' } });
    assert.equal(oldPassword.status, 401);
    const newPassword = await call(s.base, 'POST', '/v1/auth/sign-in/email', { body: { email: 'ada@example.com', password: 'battery staple' } });
    assert.equal(newPassword.status, 200);
  });

  test('an expired reset token is refused with 400 and changes nothing', async () => {
    await call(s.base, 'POST', '/v1/auth/request-password-reset', { body: { email: 'ada@example.com' } });
    const token = lastResetToken();
    s.advance(60 * 60 * 1000);
    const reset = await call(s.base, 'POST', '/v1/auth/reset-password', { body: { token, newPassword: 'too late now' } });
    assert.equal(reset.status, 400);
    assert.equal(reset.json.code, 'INVALID_TOKEN');
    const signIn = await call(s.base, 'POST', '/v1/auth/sign-in/email', { body: { email: 'ada@example.com', password: 'too late now' } });
    assert.equal(signIn.status, 401);
  });

  test('an unknown address gets the same answer and no mail', async () => {
    const before = s.service.mail.messages().length;
    const asked = await call(s.base, 'POST', '/v1/auth/request-password-reset', { body: { email: 'nobody@example.com' } });
    assert.equal(asked.status, 200);
    assert.equal(s.service.mail.messages().length, before);
  });

  test('a new password shorter than 8 characters is refused and the token stays usable', async () => {
    await call(s.base, 'POST', '/v1/auth/request-password-reset', { body: { email: 'ada@example.com' } });
    const token = lastResetToken();
    assert.equal((await call(s.base, 'POST', '/v1/auth/reset-password', { body: { token, newPassword: 'short' } })).status, 400);
    assert.equal((await call(s.base, 'POST', '/v1/auth/reset-password', { body: { token, newPassword: 'long enough' } })).status, 200);
  });
});

describe('two-factor authentication', () => {
  test('the code generator matches the RFC 4226 and RFC 6238 test values', () => {
    const key = Buffer.from('12345678901234567890');
    assert.deepEqual(
      [0, 1, 2, 9].map((counter) => hotp(key, counter)),
      ['755224', '287082', '359152', '520489'],
    );
    // RFC 6238, SHA-1, T = 59 s: 94287082 (eight digits), so the six-digit code is its tail.
    assert.equal(hotp(key, Math.floor(59 / 30), 8), '94287082');
  });

  let s;
  let token;
  before(async () => {
    s = await startService();
    ({ token } = await signUp(s.base, 'ada@example.com', 'correct horse'));
  });
  after(() => s.stop());

  test('enrolment needs the password, and only a current code turns it on', async () => {
    const wrongPassword = await call(s.base, 'POST', '/v1/auth/two-factor/enable', { token, body: { password: 'nope nope' } });
    assert.equal(wrongPassword.status, 400);

    const enabled = await call(s.base, 'POST', '/v1/auth/two-factor/enable', { token, body: { password: 'correct horse' } });
    assert.equal(enabled.status, 200);
    assert.match(enabled.json.totpURI, /^otpauth:\/\/totp\/Quellorn:ada%40example\.com\?secret=[A-Z2-7]+&/);
    assert.equal(enabled.json.backupCodes.length, 10);
    const secret = new URL(enabled.json.totpURI).searchParams.get('secret');
    assert.equal(base32Decode(secret).length, 20);

    // Not on yet: e-mail sign-in still works without a code.
    const before = await call(s.base, 'POST', '/v1/auth/sign-in/email', { body: { email: 'ada@example.com', password: 'correct horse' } });
    assert.equal(before.status, 200);

    const stale = totpCode(secret, s.clock.ms - 5 * 60 * 1000);
    const wrong = await call(s.base, 'POST', '/v1/auth/two-factor/verify-totp', { token, body: { code: stale } });
    assert.equal(wrong.status, 400);

    const current = totpCode(secret, s.clock.ms);
    const verified = await call(s.base, 'POST', '/v1/auth/two-factor/verify-totp', { token, body: { code: current } });
    assert.equal(verified.status, 200);
    // A code works once, even within its 30 seconds.
    const replay = await call(s.base, 'POST', '/v1/auth/two-factor/verify-totp', { token, body: { code: current } });
    assert.equal(replay.status, 400);

    // Now the desktop's e-mail form is sent to the browser, which asks for the code.
    const refused = await call(s.base, 'POST', '/v1/auth/sign-in/email', { body: { email: 'ada@example.com', password: 'correct horse' } });
    assert.equal(refused.status, 403);
    assert.equal(refused.json.code, 'TWO_FACTOR_REQUIRED');
    assert.match(refused.json.message, /Continue in browser/);

    const state = handoffState();
    const withoutCode = await postForm(s.base, '/desktop/authorize', { state, email: 'ada@example.com', password: 'correct horse' });
    assert.equal(withoutCode.status, 401);
    s.advance(30 * 1000);
    const withCode = await postForm(s.base, '/desktop/authorize', {
      state,
      email: 'ada@example.com',
      password: 'correct horse',
      code: totpCode(secret, s.clock.ms),
    });
    assert.equal(withCode.status, 303);

    // A backup code works once instead of an authenticator code.
    const backup = enabled.json.backupCodes[0];
    const fields = { state, email: 'ada@example.com', password: 'correct horse', code: backup };
    assert.equal((await postForm(s.base, '/desktop/authorize', fields)).status, 303);
    assert.equal((await postForm(s.base, '/desktop/authorize', fields)).status, 401);

    const disabled = await call(s.base, 'POST', '/v1/auth/two-factor/disable', {
      token,
      body: { password: 'correct horse', code: enabled.json.backupCodes[1] },
    });
    assert.equal(disabled.status, 200);
    const after = await call(s.base, 'POST', '/v1/auth/sign-in/email', { body: { email: 'ada@example.com', password: 'correct horse' } });
    assert.equal(after.status, 200);
  });

  test('two-factor calls need a session', async () => {
    const answer = await call(s.base, 'POST', '/v1/auth/two-factor/enable', { body: { password: 'correct horse' } });
    assert.equal(answer.status, 401);
  });
});
