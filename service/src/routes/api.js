// The API below "/v1": sign-in and session, password reset, two-factor, account
// deletion, subscription, wallet, billing portal, top-ups and hive registration.
import { HttpError, bearerToken, clientAddress, cookieHeader, parseCookies, readJsonBody, sendJson } from '../http/http.js';
import { SESSION_TTL_MS, publicUser } from '../auth/accounts.js';

export const SESSION_COOKIE = 'quellorn_session';

/** The session of the request: its bearer token, else its session cookie; null without either. */
export function requestSession(req, accounts) {
  const bearer = bearerToken(req);
  if (bearer !== null) {
    const found = accounts.findSession(bearer);
    // A token that was sent but is not (or no longer) valid is refused outright, so
    // the desktop forgets it instead of retrying it at every start.
    if (!found) throw new HttpError(401, 'UNAUTHORIZED', 'Invalid or expired session');
    return found;
  }
  const cookie = parseCookies(req.headers.cookie)[SESSION_COOKIE];
  return cookie ? accounts.findSession(cookie) : null;
}

function requireSession(req, accounts) {
  const found = requestSession(req, accounts);
  if (!found) throw new HttpError(401, 'UNAUTHORIZED', 'Sign in first');
  return found;
}

function sessionAnswer({ token, user, session }) {
  return {
    session: { token, userId: user.id, expiresAt: new Date(session.expiresAt).toISOString() },
    user: publicUser(user),
  };
}

function text(value, name) {
  if (typeof value !== 'string') throw new HttpError(400, 'invalid_body', `${name} must be a text`);
  return value;
}

export function addApiRoutes(router, { accounts, billing, hives, landingBase, secureCookies }) {
  const sessionCookie = (token) =>
    cookieHeader(SESSION_COOKIE, token, { maxAgeSeconds: SESSION_TTL_MS / 1000, secure: secureCookies });

  // ---- accounts and sessions

  router.add('POST', '/v1/auth/sign-up/email', async (req, res) => {
    const body = await readJsonBody(req);
    const user = await accounts.signUp({ email: body.email, password: body.password, name: body.name });
    const token = accounts.createSession(user);
    sendJson(res, 200, { token, user: publicUser(user) }, { 'set-auth-token': token, 'Set-Cookie': sessionCookie(token) });
  });

  router.add('POST', '/v1/auth/sign-in/email', async (req, res) => {
    const body = await readJsonBody(req);
    const user = await accounts.authenticate(
      { email: text(body.email, 'email'), password: text(body.password, 'password') },
      { client: clientAddress(req), requireSecondFactor: false },
    );
    if (user.twoFactor.enabled) {
      // The desktop's form has no code field; the landing site's sign-in asks for the code.
      throw new HttpError(
        403,
        'TWO_FACTOR_REQUIRED',
        'This account uses two-factor authentication. Use "Continue in browser" to sign in.',
      );
    }
    const token = accounts.createSession(user);
    sendJson(res, 200, { token, user: publicUser(user) }, { 'set-auth-token': token, 'Set-Cookie': sessionCookie(token) });
  });

  router.add('POST', '/v1/desktop-auth/exchange', async (req, res) => {
    const body = await readJsonBody(req);
    const { user, token } = accounts.exchangeHandoffCode({ code: body.code, state: body.state });
    sendJson(res, 200, { token, user: publicUser(user) });
  });

  router.add('POST', '/v1/auth/sign-out', async (req, res) => {
    const bearer = bearerToken(req);
    if (bearer !== null) accounts.revokeSession(bearer);
    const cookie = parseCookies(req.headers.cookie)[SESSION_COOKIE];
    if (cookie) accounts.revokeSession(cookie);
    sendJson(res, 200, { success: true }, { 'Set-Cookie': cookieHeader(SESSION_COOKIE, '', { maxAgeSeconds: 0, secure: secureCookies }) });
  });

  router.add('GET', '/v1/auth/get-session', async (req, res) => {
    const found = requestSession(req, accounts);
    sendJson(res, 200, found ? sessionAnswer(found) : null);
  });

  router.add('POST', '/v1/auth/request-password-reset', async (req, res) => {
    const body = await readJsonBody(req);
    const email = text(body.email, 'email');
    // The same answer, at the same time, whether or not the account exists: the link is
    // made and mailed only once the answer is on its way.
    sendJson(res, 200, { status: true });
    accounts.requestPasswordReset(email, (token) => `${landingBase}/reset-password?token=${token}`);
  });

  router.add('POST', '/v1/auth/reset-password', async (req, res) => {
    const body = await readJsonBody(req);
    await accounts.resetPassword({ token: body.token, newPassword: body.newPassword });
    sendJson(res, 200, { status: true });
  });

  router.add('POST', '/v1/auth/two-factor/enable', async (req, res) => {
    const { user } = requireSession(req, accounts);
    const body = await readJsonBody(req);
    sendJson(res, 200, await accounts.beginTwoFactor(user, body.password, { client: clientAddress(req) }));
  });

  router.add('POST', '/v1/auth/two-factor/verify-totp', async (req, res) => {
    const { user } = requireSession(req, accounts);
    const body = await readJsonBody(req);
    accounts.verifyTwoFactorCode(user, body.code, { client: clientAddress(req) });
    sendJson(res, 200, { status: true });
  });

  router.add('POST', '/v1/auth/two-factor/disable', async (req, res) => {
    const { user } = requireSession(req, accounts);
    const body = await readJsonBody(req);
    await accounts.disableTwoFactor(user, { password: body.password, code: body.code }, { client: clientAddress(req) });
    sendJson(res, 200, { status: true });
  });

  router.add('POST', '/v1/account/delete', async (req, res) => {
    const { user } = requireSession(req, accounts);
    const body = await readJsonBody(req);
    const subscriptionCanceled = billing.cancelForDeletion(user);
    accounts.deleteAccount(user, body.confirm_email);
    sendJson(res, 200, { deleted: true, subscription_canceled: subscriptionCanceled });
  });

  // ---- billing and wallet

  router.add('GET', '/v1/billing/subscription', async (req, res) => {
    const { user } = requireSession(req, accounts);
    sendJson(res, 200, billing.subscription(user));
  });

  router.add('GET', '/v1/honey/wallet', async (req, res) => {
    const { user } = requireSession(req, accounts);
    sendJson(res, 200, billing.wallet(user));
  });

  router.add('POST', '/v1/billing/checkout', async (req, res) => {
    const { user } = requireSession(req, accounts);
    const body = await readJsonBody(req);
    const token = billing.subscriptionCheckout(user, body);
    sendJson(res, 200, { url: `${landingBase}/checkout/${token}` });
  });

  router.add('POST', '/v1/billing/portal', async (req, res) => {
    const { user } = requireSession(req, accounts);
    sendJson(res, 200, { url: `${landingBase}/billing/portal/${billing.portalLink(user)}` });
  });

  router.add('POST', '/v1/billing/honey-topup', async (req, res) => {
    const { user } = requireSession(req, accounts);
    const body = await readJsonBody(req);
    const { token, honey } = billing.topupCheckout(user, body);
    sendJson(res, 200, { url: `${landingBase}/checkout/${token}`, honey_to_credit: honey });
  });

  // ---- hives

  router.add('POST', '/v1/hives', async (req, res) => {
    const { user } = requireSession(req, accounts);
    const body = await readJsonBody(req);
    sendJson(res, 201, hives.register(user, body));
  });

  router.add('GET', '/v1/hives', async (req, res) => {
    const { user } = requireSession(req, accounts);
    sendJson(res, 200, hives.list(user));
  });
}
