// The landing site: sign-up, sign-in, the desktop's browser sign-in (which ends in a
// "quellorn://auth/callback" link), password reset, pricing, checkout and the billing
// portal. It is what the desktop opens in the system browser.
import { HttpError, clientAddress, cookieHeader, parseCookies, readFormBody } from '../http/http.js';
import { SESSION_TTL_MS, isValidHandoffState } from '../auth/accounts.js';
import { PLANS } from '../billing/billing.js';
import { PAGE_POLICY, errorLine, html, page, raw } from '../landing/pages.js';

export const WEB_COOKIE = 'quellorn_web';

function sendPage(res, status, title, body, headers = {}) {
  const text = page(title, body);
  res.writeHead(status, {
    'Content-Type': 'text/html; charset=utf-8',
    'Content-Security-Policy': PAGE_POLICY,
    'Cache-Control': 'no-store',
    'Referrer-Policy': 'no-referrer',
    'X-Content-Type-Options': 'nosniff',
    ...headers,
  });
  res.end(text);
}

function redirect(res, location, headers = {}) {
  res.writeHead(303, { Location: location, 'Cache-Control': 'no-store', 'Referrer-Policy': 'no-referrer', ...headers });
  res.end();
}

// Browsers drop tabs and line breaks from a URL and read "\" as "/", so "/\t/elsewhere"
// or "/\\elsewhere" would leave the site: such a target, anything not a path, and
// anything that resolves to another origin falls back to the home page.
const UNSAFE_IN_NEXT = /[\u0000-\u001f\u007f\\]/;

/** `next` as a path on the site at `base`, or "/". */
export function safeNext(next, base) {
  if (typeof next !== 'string' || next.length > 2048 || UNSAFE_IN_NEXT.test(next) || !/^\/(?!\/)/.test(next)) return '/';
  const site = new URL(base);
  const target = new URL(next, site);
  return target.origin === site.origin ? `${target.pathname}${target.search}${target.hash}` : '/';
}

function dollars(cents) {
  return `$${(cents / 100).toFixed(2)}`;
}

export function addLandingRoutes(router, { accounts, billing, landingBase, secureCookies }) {
  const webCookie = (token) => cookieHeader(WEB_COOKIE, token, { maxAgeSeconds: SESSION_TTL_MS / 1000, secure: secureCookies });
  const webUser = (req) => {
    const token = parseCookies(req.headers.cookie)[WEB_COOKIE];
    return token ? (accounts.findSession(token)?.user ?? null) : null;
  };

  const signInFields = html`
    <label for="email">Email</label><input id="email" name="email" type="email" autocomplete="email" required>
    <label for="password">Password</label><input id="password" name="password" type="password" autocomplete="current-password" required>
    <label for="code">Authentication code (only with two-factor on)</label><input id="code" name="code" autocomplete="one-time-code">`;

  router.add('GET', '/', async (req, res) => {
    const user = webUser(req);
    sendPage(
      res,
      200,
      'Quellorn',
      html`<p>A hive of AI coding agents, side by side.</p>
        ${user ? html`<p class="muted">Signed in as ${user.email}.</p>` : raw('')}
        <p><a class="button" href="/signup">Create account</a> <a class="button" href="/sign-in">Sign in</a>
        <a class="button" href="/pricing">Pricing</a></p>`,
    );
  });

  // ---- sign-up and sign-in

  const signupForm = (message = '') => html`${errorLine(message)}
    <form method="post" action="/signup">
      <label for="name">Name</label><input id="name" name="name" autocomplete="name">
      <label for="email">Email</label><input id="email" name="email" type="email" autocomplete="email" required>
      <label for="password">Password (at least 8 characters)</label><input id="password" name="password" type="password" autocomplete="new-password" required>
      <button type="submit">Create account</button>
    </form>`;

  router.add('GET', '/signup', async (req, res) => sendPage(res, 200, 'Create your account', signupForm()));

  router.add('POST', '/signup', async (req, res) => {
    const form = await readFormBody(req);
    try {
      const user = await accounts.signUp({ email: form.get('email'), password: form.get('password'), name: form.get('name') });
      const token = accounts.createSession(user, 'web');
      sendPage(res, 200, 'Your account is ready', html`<p>Welcome, ${user.name ?? user.email}. Go back to Quellorn and sign in.</p>`, {
        'Set-Cookie': webCookie(token),
      });
    } catch (error) {
      if (!(error instanceof HttpError)) throw error;
      sendPage(res, error.status, 'Create your account', signupForm(error.message));
    }
  });

  const signInPage = (next, message = '') => html`${errorLine(message)}
    <form method="post" action="/sign-in"><input type="hidden" name="next" value="${next}">${signInFields}
      <button type="submit">Sign in</button></form>
    <p class="muted"><a href="/reset-password">Forgot password?</a> · <a href="/signup">Create account</a></p>`;

  router.add('GET', '/sign-in', async (req, res) => {
    const next = safeNext(new URL(req.url, 'http://x').searchParams.get('next'), landingBase);
    sendPage(res, 200, 'Sign in', signInPage(next));
  });

  router.add('POST', '/sign-in', async (req, res) => {
    const form = await readFormBody(req);
    const next = safeNext(form.get('next'), landingBase);
    try {
      const user = await accounts.authenticate(
        { email: form.get('email'), password: form.get('password'), code: form.get('code') },
        { client: clientAddress(req) },
      );
      redirect(res, next, { 'Set-Cookie': webCookie(accounts.createSession(user, 'web')) });
    } catch (error) {
      if (!(error instanceof HttpError)) throw error;
      sendPage(res, error.status, 'Sign in', signInPage(next, error.message), error.headers);
    }
  });

  // ---- the desktop's browser sign-in

  const authorizePage = (state, user, message = '') =>
    user
      ? html`${errorLine(message)}<p>Sign in to the Quellorn desktop app as <strong>${user.email}</strong>?</p>
          <form method="post" action="/desktop/authorize"><input type="hidden" name="state" value="${state}">
          <button type="submit">Continue to Quellorn</button></form>
          <p class="muted">Not you? Sign in with another account below.</p>
          <form method="post" action="/desktop/authorize"><input type="hidden" name="state" value="${state}">${signInFields}
          <button type="submit">Sign in and continue</button></form>`
      : html`${errorLine(message)}<p>Sign in to continue to the Quellorn desktop app.</p>
          <form method="post" action="/desktop/authorize"><input type="hidden" name="state" value="${state}">${signInFields}
          <button type="submit">Sign in and continue</button></form>`;

  router.add('GET', '/desktop/authorize', async (req, res) => {
    const state = new URL(req.url, 'http://x').searchParams.get('state');
    if (!isValidHandoffState(state)) {
      sendPage(res, 400, 'Sign-in link not valid', html`<p>Start the sign-in again from the Quellorn app.</p>`);
      return;
    }
    sendPage(res, 200, 'Sign in to Quellorn', authorizePage(state, webUser(req)));
  });

  router.add('POST', '/desktop/authorize', async (req, res) => {
    const form = await readFormBody(req);
    const state = form.get('state');
    if (!isValidHandoffState(state)) {
      sendPage(res, 400, 'Sign-in link not valid', html`<p>Start the sign-in again from the Quellorn app.</p>`);
      return;
    }
    const cookieUser = webUser(req);
    let user = null;
    const headers = {};
    try {
      if (form.get('email')) {
        user = await accounts.authenticate(
          { email: form.get('email'), password: form.get('password'), code: form.get('code') },
          { client: clientAddress(req) },
        );
        headers['Set-Cookie'] = webCookie(accounts.createSession(user, 'web'));
      } else {
        user = cookieUser;
      }
      if (!user) throw new HttpError(401, 'UNAUTHORIZED', 'Sign in first');
    } catch (error) {
      if (!(error instanceof HttpError)) throw error;
      sendPage(res, error.status, 'Sign in to Quellorn', authorizePage(state, cookieUser, error.message), error.headers);
      return;
    }
    const code = accounts.issueHandoffCode(user, state);
    const link = `quellorn://auth/callback?code=${encodeURIComponent(code)}&state=${encodeURIComponent(state)}`;
    redirect(res, link, headers);
  });

  // ---- password reset

  const resetRequestForm = (message = '') => html`${errorLine(message)}
    <form method="post" action="/reset-password/request">
      <label for="email">Email</label><input id="email" name="email" type="email" autocomplete="email" required>
      <button type="submit">Send reset link</button></form>`;

  const resetForm = (token, message = '') => html`${errorLine(message)}
    <p><a class="button" href="quellorn://reset-password?token=${token}">Open in Quellorn</a></p>
    <p class="muted">Or choose the new password here:</p>
    <form method="post" action="/reset-password"><input type="hidden" name="token" value="${token}">
      <label for="password">New password (at least 8 characters)</label><input id="password" name="newPassword" type="password" autocomplete="new-password" required>
      <button type="submit">Update password</button></form>`;

  router.add('GET', '/reset-password', async (req, res) => {
    const token = new URL(req.url, 'http://x').searchParams.get('token');
    if (token) sendPage(res, 200, 'Choose a new password', resetForm(token));
    else sendPage(res, 200, 'Reset your password', resetRequestForm());
  });

  router.add('POST', '/reset-password/request', async (req, res) => {
    const form = await readFormBody(req);
    // Answered first, as the API does, so the time does not tell whether the account exists.
    sendPage(res, 200, 'Check your email', html`<p>If an account exists for that address, a reset link is on its way.</p>`);
    accounts.requestPasswordReset(String(form.get('email') ?? ''), (token) => `${landingBase}/reset-password?token=${token}`);
  });

  router.add('POST', '/reset-password', async (req, res) => {
    const form = await readFormBody(req);
    const token = String(form.get('token') ?? '');
    try {
      await accounts.resetPassword({ token, newPassword: form.get('newPassword') });
      sendPage(res, 200, 'Password updated', html`<p>You can now sign in with your new password.</p>`);
    } catch (error) {
      if (!(error instanceof HttpError)) throw error;
      sendPage(res, error.status, 'Choose a new password', resetForm(token, error.message));
    }
  });

  // ---- pricing, checkout, portal

  router.add('GET', '/pricing', async (req, res) => {
    const user = webUser(req);
    const rows = Object.entries(PLANS).map(
      ([id, plan]) => html`<tr><td>${plan.label}</td><td>${plan.honeyPerPeriod.toLocaleString('en-US')} Zidoz</td>
        <td>${dollars(plan.monthCents)}/month</td><td>${dollars(plan.yearCents)}/year</td>
        <td>${
          user
            ? html`<form method="post" action="/pricing/subscribe"><input type="hidden" name="plan_id" value="${id}">
                <select name="billing_period" aria-label="Billing period for ${plan.label}"><option value="month">Monthly</option><option value="year">Annual</option></select>
                <button type="submit">Choose ${plan.label}</button></form>`
            : raw('')
        }</td></tr>`,
    );
    sendPage(
      res,
      200,
      'Pricing',
      html`<table><tr><th>Plan</th><th>Zidoz per period</th><th>Monthly</th><th>Annual</th><th></th></tr>${rows}</table>
        ${user ? raw('') : html`<p><a class="button" href="/sign-in?next=/pricing">Sign in to choose a plan</a></p>`}`,
    );
  });

  router.add('POST', '/pricing/subscribe', async (req, res) => {
    const user = webUser(req);
    if (!user) {
      redirect(res, '/sign-in?next=/pricing');
      return;
    }
    const form = await readFormBody(req);
    const token = billing.subscriptionCheckout(user, { plan_id: form.get('plan_id'), billing_period: form.get('billing_period') });
    redirect(res, `/checkout/${token}`);
  });

  router.add('GET', '/checkout/:token', async (req, res, { token }) => {
    const checkout = billing.checkout(token);
    if (!checkout) {
      sendPage(res, 404, 'Payment link expired', html`<p>Start again from Quellorn.</p>`);
      return;
    }
    const what =
      checkout.kind === 'subscription'
        ? `${PLANS[checkout.planId].label} plan, ${checkout.period === 'year' ? 'annual' : 'monthly'}`
        : `${checkout.honey.toLocaleString('en-US')} Zidoz`;
    sendPage(
      res,
      200,
      'Checkout',
      html`<p>${what}</p><p><strong>${dollars(checkout.priceCents)}</strong></p>
        <form method="post" action="/checkout/${token}"><button type="submit">Pay ${dollars(checkout.priceCents)}</button></form>
        <p class="muted">This is a local stand-in: no money moves.</p>`,
    );
  });

  router.add('POST', '/checkout/:token', async (req, res, { token }) => {
    billing.pay(token);
    sendPage(res, 200, 'Payment complete', html`<p>Thank you. You can return to Quellorn.</p>`);
  });

  router.add('GET', '/billing/portal/:token', async (req, res, { token }) => {
    const userId = billing.portalUser(token);
    if (!userId) {
      sendPage(res, 404, 'Billing portal link expired', html`<p>Open the portal again from Quellorn.</p>`);
      return;
    }
    const subscription = billing.subscription({ id: userId });
    const action = (name, label) =>
      html`<form method="post" action="/billing/portal/${token}"><input type="hidden" name="action" value="${name}"><button type="submit">${label}</button></form>`;
    sendPage(
      res,
      200,
      'Billing',
      subscription.status === 'none'
        ? html`<p>No active plan.</p><p><a class="button" href="/pricing">See plans</a></p>`
        : html`<p>${PLANS[subscription.plan_id]?.label ?? subscription.plan_id} — ${subscription.status}</p>
            <p class="muted">Period ends ${subscription.current_period_end?.slice(0, 10) ?? '—'}${
              subscription.cancel_at_period_end ? ' (cancels then)' : ''
            }</p>
            ${subscription.cancel_at_period_end ? action('resume', 'Keep my plan') : action('cancel', 'Cancel at period end')}
            ${action('fail-payment', 'Simulate a failed payment')}`,
    );
  });

  router.add('POST', '/billing/portal/:token', async (req, res, { token }) => {
    const userId = billing.portalUser(token);
    if (!userId) throw new HttpError(404, 'portal_not_found', 'This billing link is invalid or has expired');
    const form = await readFormBody(req);
    billing.changeSubscription(userId, form.get('action'));
    redirect(res, `/billing/portal/${token}`);
  });
}
