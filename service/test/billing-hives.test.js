// Subscription, wallet, checkout, top-ups, the billing portal, hive registration,
// account deletion and the planner socket's sign-in.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { call, postForm, signUp, startService, APP_ORIGIN } from './helpers.js';

async function payLink(url) {
  const { pathname } = new URL(url);
  const page = await fetch(url);
  assert.equal(page.status, 200);
  const text = await page.text();
  const paid = await postForm(new URL(url).origin, pathname, {});
  assert.equal(paid.status, 200);
  return text;
}

describe('subscription and wallet', () => {
  let s;
  let token;
  before(async () => {
    s = await startService();
    ({ token } = await signUp(s.base));
  });
  after(() => s.stop());

  test('a new account has no plan and an empty wallet', async () => {
    assert.deepEqual((await call(s.base, 'GET', '/v1/billing/subscription', { token })).json, {
      status: 'none',
      plan_id: null,
      billing_period: null,
      current_period_end: null,
      cancel_at_period_end: false,
      honey_per_period: null,
    });
    assert.deepEqual((await call(s.base, 'GET', '/v1/honey/wallet', { token })).json, {
      total: 0,
      plan: 0,
      topup: 0,
      honey_used_this_period: 0,
      recent: [],
    });
  });

  test('paying a plan checkout starts the plan and fills the wallet', async () => {
    const checkout = await call(s.base, 'POST', '/v1/billing/checkout', { token, body: { plan_id: 'pro', billing_period: 'month' } });
    assert.equal(checkout.status, 200);
    await payLink(checkout.json.url);
    const subscription = (await call(s.base, 'GET', '/v1/billing/subscription', { token })).json;
    assert.equal(subscription.status, 'active');
    assert.equal(subscription.plan_id, 'pro');
    assert.equal(subscription.billing_period, 'month');
    assert.equal(subscription.honey_per_period, 100000);
    assert.equal(subscription.current_period_end, new Date(s.clock.ms + 30 * 24 * 3600 * 1000).toISOString());
    const wallet = (await call(s.base, 'GET', '/v1/honey/wallet', { token })).json;
    assert.equal(wallet.total, 100000);
    assert.equal(wallet.plan, 100000);
    assert.equal(wallet.recent[0].type, 'renewal');
    assert.equal(wallet.recent[0].amount, 100000);
    // A paid link is spent.
    assert.equal((await fetch(checkout.json.url)).status, 404);
  });

  const offers = [
    [10, 10000],
    [20, 21000],
    [50, 55000],
  ];
  for (const [dollars, honey] of offers) {
    test(`a $${dollars} top-up credits ${honey} Zidoz once paid`, async () => {
      const before = (await call(s.base, 'GET', '/v1/honey/wallet', { token })).json;
      const topup = await call(s.base, 'POST', '/v1/billing/honey-topup', { token, body: { amount_usd: dollars } });
      assert.equal(topup.status, 200);
      assert.equal(topup.json.honey_to_credit, honey);
      // Nothing is credited before payment.
      assert.equal((await call(s.base, 'GET', '/v1/honey/wallet', { token })).json.total, before.total);
      await payLink(topup.json.url);
      const after = (await call(s.base, 'GET', '/v1/honey/wallet', { token })).json;
      assert.equal(after.total, before.total + honey);
      assert.equal(after.topup, before.topup + honey);
      assert.deepEqual([after.recent[0].type, after.recent[0].amount], ['topup', honey]);
    });
  }

  const refusedTopups = [
    [{ amount_usd: 15 }, 400, 'unsupported_topup_amount:15'],
    [{ honey: 999 }, 400, 'custom_topup_out_of_range:999'],
    [{ honey: 500001 }, 400, 'custom_topup_out_of_range:500001'],
    [{ honey: 1500.5 }, 400, 'custom_topup_out_of_range:1500.5'],
    [{}, 400, 'either amount_usd or honey is required'],
  ];
  for (const [body, status, message] of refusedTopups) {
    test(`top-up ${JSON.stringify(body)} is refused with "${message}"`, async () => {
      const answer = await call(s.base, 'POST', '/v1/billing/honey-topup', { token, body });
      assert.equal(answer.status, status);
      assert.equal(answer.json.message, message);
    });
  }

  test('a custom top-up of 1,500 Zidoz costs $1.50', async () => {
    const answer = await call(s.base, 'POST', '/v1/billing/honey-topup', { token, body: { honey: 1500 } });
    assert.equal(answer.json.honey_to_credit, 1500);
    const page = await (await fetch(answer.json.url)).text();
    assert.match(page, /\$1\.50/);
  });

  test('the billing portal cancels at the period end and can mark a failed payment', async () => {
    const portal = await call(s.base, 'POST', '/v1/billing/portal', { token });
    assert.equal(portal.status, 200);
    const { pathname } = new URL(portal.json.url);
    assert.equal((await postForm(s.base, pathname, { action: 'cancel' })).status, 303);
    assert.equal((await call(s.base, 'GET', '/v1/billing/subscription', { token })).json.cancel_at_period_end, true);
    await postForm(s.base, pathname, { action: 'fail-payment' });
    assert.equal((await call(s.base, 'GET', '/v1/billing/subscription', { token })).json.status, 'past_due');
  });

  test('reads without a session are refused with 401', async () => {
    for (const path of ['/v1/billing/subscription', '/v1/honey/wallet']) {
      assert.equal((await call(s.base, 'GET', path)).status, 401, path);
    }
  });
});

test('custom top-ups switched off answer 404 with error_code custom_topup_disabled', async () => {
  const s = await startService({ customTopup: false });
  try {
    const { token } = await signUp(s.base);
    const answer = await call(s.base, 'POST', '/v1/billing/honey-topup', { token, body: { honey: 5000 } });
    assert.equal(answer.status, 404);
    assert.equal(answer.json.error_code, 'custom_topup_disabled');
  } finally {
    await s.stop();
  }
});

describe('hive registration and account deletion', () => {
  let s;
  let token;
  before(async () => {
    s = await startService();
    ({ token } = await signUp(s.base, 'ada@example.com', 'correct horse'));
  });
  after(() => s.stop());

  test('a hive is registered with or without a colour, and bad records are refused', async () => {
    const withColor = await call(s.base, 'POST', '/v1/hives', { token, body: { id: 'h1', name: 'Web', path: '/w/web', color: '#12aBcD' } });
    assert.equal(withColor.status, 201);
    const withoutColor = await call(s.base, 'POST', '/v1/hives', { token, body: { id: 'h2', name: 'Api', path: '/w/api' } });
    assert.equal(withoutColor.status, 201);
    const list = (await call(s.base, 'GET', '/v1/hives', { token })).json;
    assert.deepEqual(
      list.map((h) => [h.id, h.color]),
      [
        ['h1', '#12aBcD'],
        ['h2', null],
      ],
    );
    for (const body of [
      { id: 'h3', name: 'x', path: '/x', color: 'jade' },
      { id: '', name: 'x', path: '/x' },
      { id: 'h3', name: '', path: '/x' },
      { id: 'h3', name: 'x'.repeat(101), path: '/x' },
    ]) {
      assert.equal((await call(s.base, 'POST', '/v1/hives', { token, body })).status, 400, JSON.stringify(body));
    }
    assert.equal((await call(s.base, 'POST', '/v1/hives', { body: { id: 'h4', name: 'x', path: '/x' } })).status, 401);
  });

  test('deletion needs the account e-mail, then ends the account and its sessions', async () => {
    const checkout = await call(s.base, 'POST', '/v1/billing/checkout', { token, body: { plan_id: 'starter', billing_period: 'year' } });
    await payLink(checkout.json.url);

    const mismatch = await call(s.base, 'POST', '/v1/account/delete', { token, body: { confirm_email: 'bob@example.com' } });
    assert.equal(mismatch.status, 400);

    const deleted = await call(s.base, 'POST', '/v1/account/delete', { token, body: { confirm_email: ' ADA@example.com ' } });
    assert.equal(deleted.status, 200);
    assert.deepEqual(deleted.json, { deleted: true, subscription_canceled: true });
    assert.equal((await call(s.base, 'GET', '/v1/auth/get-session', { token })).status, 401);
    const signIn = await call(s.base, 'POST', '/v1/auth/sign-in/email', { body: { email: 'ada@example.com', password: 'correct horse' } });
    assert.equal(signIn.status, 401);
  });
});

describe('planner socket sign-in', () => {
  let s;
  let token;
  before(async () => {
    s = await startService();
    ({ token } = await signUp(s.base));
  });
  after(() => s.stop());

  // Opens the socket with the given subprotocols; resolves {status, protocol, closeCode}.
  function open(protocols) {
    return new Promise((resolve, reject) => {
      const req = http.request(`${s.base}/queen-ws`, {
        headers: {
          Connection: 'Upgrade',
          Upgrade: 'websocket',
          'Sec-WebSocket-Version': '13',
          'Sec-WebSocket-Key': Buffer.from('0123456789abcdef').toString('base64'),
          'Sec-WebSocket-Protocol': protocols.join(', '),
          Origin: APP_ORIGIN,
        },
      });
      req.on('upgrade', (res, socket, head) => {
        let data = Buffer.alloc(0);
        const done = (closeCode) => resolve({ status: 101, protocol: res.headers['sec-websocket-protocol'], closeCode, socket });
        const timer = setTimeout(() => done(null), 300);
        const receive = (chunk) => {
          data = Buffer.concat([data, chunk]);
          if ((data[0] & 0x0f) === 0x8 && data.length >= 4) {
            clearTimeout(timer);
            done(data.readUInt16BE(2));
          }
        };
        socket.on('data', receive);
        if (head.length > 0) receive(head);
      });
      req.on('response', (res) => resolve({ status: res.statusCode }));
      req.on('error', reject);
      req.end();
    });
  }

  test('a valid session token is accepted and its protocol echoed', async () => {
    const result = await open([`session.${token}`]);
    assert.equal(result.status, 101);
    assert.equal(result.protocol, `session.${token}`);
    assert.equal(result.closeCode, null);
    assert.equal(s.service.queenSocket.connections.length, 1);
    result.socket.destroy();
  });

  test('an unknown token is closed with 4401; no session protocol is refused', async () => {
    const refused = await open([`session.${'A'.repeat(43)}`]);
    assert.equal(refused.status, 101);
    assert.equal(refused.closeCode, 4401);
    assert.equal((await open(['chat'])).status, 401);
  });
});
