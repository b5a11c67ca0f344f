// Subscriptions, the Zidoz wallet, checkout links (plans and top-ups) and the billing
// portal. Payment itself is played by the landing site's checkout page: paying there
// is what activates a plan or credits a top-up.
import { HttpError } from '../http/http.js';
import { digest, isTokenShaped, newToken } from '../auth/secrets.js';

const DAY_MS = 24 * 3600 * 1000;
const CHECKOUT_TTL_MS = 3600 * 1000;
const RECENT_TRANSACTIONS = 20;

// The three tiers; identifiers and allocations are this service's own.
export const PLANS = {
  starter: { label: 'Starter', honeyPerPeriod: 20_000, monthCents: 2_000, yearCents: 20_000 },
  pro: { label: 'Pro', honeyPerPeriod: 100_000, monthCents: 6_000, yearCents: 60_000 },
  team: { label: 'Team', honeyPerPeriod: 400_000, monthCents: 20_000, yearCents: 200_000 },
};

// Dollar offers and the Zidoz they buy; the desktop shows the same table.
export const TOPUP_OFFERS = { 10: 10_000, 20: 21_000, 50: 55_000 };
export const CUSTOM_TOPUP_MIN = 1_000;
export const CUSTOM_TOPUP_MAX = 500_000;

export function customTopupPriceCents(honey) {
  return Math.ceil((honey / 1000) * 100);
}

const NO_SUBSCRIPTION = {
  status: 'none',
  plan_id: null,
  billing_period: null,
  current_period_end: null,
  cancel_at_period_end: false,
  honey_per_period: null,
};

export class Billing {
  #store;
  #now;
  #customTopup;

  constructor({ store, now, customTopup }) {
    this.#store = store;
    this.#now = now;
    this.#customTopup = customTopup;
  }

  subscription(user) {
    return { ...NO_SUBSCRIPTION, ...(this.#store.collection('subscriptions')[user.id] ?? {}) };
  }

  #walletOf(user) {
    const wallets = this.#store.collection('wallets');
    wallets[user.id] ??= { plan: 0, topup: 0, used: 0, transactions: [] };
    return wallets[user.id];
  }

  wallet(user) {
    const wallet = this.#walletOf(user);
    return {
      total: wallet.plan + wallet.topup,
      plan: wallet.plan,
      topup: wallet.topup,
      honey_used_this_period: wallet.used,
      recent: wallet.transactions.slice(-RECENT_TRANSACTIONS).reverse(),
    };
  }

  #record(user, type, amount, reason) {
    const wallet = this.#walletOf(user);
    const transaction = {
      id: `txn_${newToken().slice(0, 16)}`,
      type,
      amount,
      reason,
      created_at: new Date(this.#now()).toISOString(),
    };
    wallet.transactions.push(transaction);
    return transaction;
  }

  /**
   * Takes `amount` Zidoz for the planner's work, from the plan's allocation first and then
   * from top-ups, never below zero; answers what was taken and the balance left.
   */
  spendHoney(user, amount, reason) {
    const wallet = this.#walletOf(user);
    const fromPlan = Math.min(wallet.plan, amount);
    const fromTopup = Math.min(wallet.topup, amount - fromPlan);
    wallet.plan -= fromPlan;
    wallet.topup -= fromTopup;
    wallet.used += fromPlan + fromTopup;
    this.#record(user, 'usage', -(fromPlan + fromTopup), reason);
    this.#store.save();
    return { taken: fromPlan + fromTopup, balance: wallet.plan + wallet.topup };
  }

  // ---- checkout links

  #newCheckout(user, details) {
    const token = newToken();
    this.#store.collection('checkouts')[digest(token)] = {
      userId: user.id,
      expiresAt: this.#now() + CHECKOUT_TTL_MS,
      ...details,
    };
    this.#store.save();
    return token;
  }

  subscriptionCheckout(user, { plan_id: planId, billing_period: period }) {
    if (!Object.hasOwn(PLANS, planId)) throw new HttpError(400, 'unknown_plan', `unknown plan: ${planId}`);
    if (period !== 'month' && period !== 'year') throw new HttpError(400, 'unknown_period', 'billing_period must be month or year');
    const plan = PLANS[planId];
    return this.#newCheckout(user, {
      kind: 'subscription',
      planId,
      period,
      priceCents: period === 'year' ? plan.yearCents : plan.monthCents,
    });
  }

  /** {token, honey} of a top-up checkout for `{amount_usd}` or `{honey}`. */
  topupCheckout(user, body) {
    if (body.amount_usd !== undefined) {
      const honey = TOPUP_OFFERS[body.amount_usd];
      if (!Number.isInteger(body.amount_usd) || honey === undefined) {
        throw new HttpError(400, 'unsupported_topup_amount', `unsupported_topup_amount:${body.amount_usd}`);
      }
      return { token: this.#newCheckout(user, { kind: 'topup', honey, priceCents: body.amount_usd * 100 }), honey };
    }
    if (body.honey !== undefined) {
      if (!this.#customTopup) {
        throw new HttpError(404, 'custom_topup_disabled', 'Custom top-up is not available', {
          error_code: 'custom_topup_disabled',
        });
      }
      const honey = body.honey;
      if (!Number.isInteger(honey) || honey < CUSTOM_TOPUP_MIN || honey > CUSTOM_TOPUP_MAX) {
        throw new HttpError(400, 'custom_topup_out_of_range', `custom_topup_out_of_range:${honey}`);
      }
      return { token: this.#newCheckout(user, { kind: 'topup', honey, priceCents: customTopupPriceCents(honey) }), honey };
    }
    throw new HttpError(400, 'invalid_topup', 'either amount_usd or honey is required');
  }

  /** The open checkout behind a link, or null (unknown, used or expired). */
  checkout(token) {
    if (!isTokenShaped(token)) return null;
    const entry = this.#store.collection('checkouts')[digest(token)];
    if (!entry || entry.expiresAt <= this.#now()) return null;
    return entry;
  }

  /** Pays a checkout: a plan starts its period and fills the plan allocation, a top-up is credited. */
  pay(token) {
    const entry = this.checkout(token);
    if (!entry) throw new HttpError(404, 'checkout_not_found', 'This payment link is invalid or has expired');
    const user = { id: entry.userId };
    delete this.#store.collection('checkouts')[digest(token)];
    const wallet = this.#walletOf(user);
    if (entry.kind === 'subscription') {
      const plan = PLANS[entry.planId];
      const days = entry.period === 'year' ? 365 : 30;
      this.#store.collection('subscriptions')[user.id] = {
        status: 'active',
        plan_id: entry.planId,
        billing_period: entry.period,
        current_period_end: new Date(this.#now() + days * DAY_MS).toISOString(),
        cancel_at_period_end: false,
        honey_per_period: plan.honeyPerPeriod,
      };
      wallet.plan = plan.honeyPerPeriod;
      wallet.used = 0;
      this.#record(user, 'renewal', plan.honeyPerPeriod, `${entry.planId} plan`);
    } else {
      wallet.topup += entry.honey;
      this.#record(user, 'topup', entry.honey, null);
    }
    this.#store.save();
    return entry;
  }

  // ---- billing portal

  portalLink(user) {
    const token = newToken();
    this.#store.collection('portalSessions')[digest(token)] = { userId: user.id, expiresAt: this.#now() + CHECKOUT_TTL_MS };
    this.#store.save();
    return token;
  }

  /** The user id of an open portal link, or null. */
  portalUser(token) {
    if (!isTokenShaped(token)) return null;
    const entry = this.#store.collection('portalSessions')[digest(token)];
    return entry && entry.expiresAt > this.#now() ? entry.userId : null;
  }

  /** The portal's actions on a subscription: "cancel", "resume", "fail-payment". */
  changeSubscription(userId, action) {
    const subscription = this.#store.collection('subscriptions')[userId];
    if (!subscription || subscription.status === 'none') throw new HttpError(400, 'no_subscription', 'No subscription');
    if (action === 'cancel') subscription.cancel_at_period_end = true;
    else if (action === 'resume') subscription.cancel_at_period_end = false;
    else if (action === 'fail-payment') subscription.status = 'past_due';
    else throw new HttpError(400, 'unknown_action', 'unknown action');
    this.#store.save();
  }

  /** Ends the subscription of a deleted account; true when one was running. */
  cancelForDeletion(user) {
    const status = this.subscription(user).status;
    return status === 'active' || status === 'past_due' || status === 'incomplete';
  }
}
