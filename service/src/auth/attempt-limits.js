// Limits on guessing: every wrong password or wrong authenticator code counts against
// the account it names and against the client that sent it. Once either has used up
// its allowance within the window, further tries are refused with 429 until the
// oldest failure leaves the window, even with the right secret, so a guesser learns
// nothing from them.
import { HttpError } from '../http/http.js';

export const DEFAULT_ATTEMPT_LIMITS = {
  // Per account (known or not, so the answers do not tell which accounts exist).
  account: { maxFailures: 10, windowMs: 15 * 60 * 1000 },
  // Per client address, over all accounts it tries.
  client: { maxFailures: 50, windowMs: 15 * 60 * 1000 },
};

// Keys kept at most per limiter; beyond it the key with the oldest failure goes first,
// so a flood of invented account names cannot grow the service's memory without end.
const MAX_KEYS = 10_000;

class FailureWindow {
  #failures = new Map(); // key -> failure times, oldest first
  #maxFailures;
  #windowMs;
  #now;

  constructor({ maxFailures, windowMs }, now) {
    this.#maxFailures = maxFailures;
    this.#windowMs = windowMs;
    this.#now = now;
  }

  #recent(key) {
    const times = this.#failures.get(key);
    if (!times) return [];
    const since = this.#now() - this.#windowMs;
    while (times.length > 0 && times[0] <= since) times.shift();
    if (times.length === 0) this.#failures.delete(key);
    return times;
  }

  /** Milliseconds until `key` may try again; 0 when it may now. */
  waitMs(key) {
    const times = this.#recent(key);
    if (times.length < this.#maxFailures) return 0;
    return times[times.length - this.#maxFailures] + this.#windowMs - this.#now();
  }

  fail(key) {
    const times = this.#recent(key);
    if (times.length === 0) {
      if (this.#failures.size >= MAX_KEYS) this.#failures.delete(this.#failures.keys().next().value);
      this.#failures.set(key, times);
    }
    times.push(this.#now());
    // Only the newest failures decide; older ones need not be kept.
    if (times.length > this.#maxFailures) times.splice(0, times.length - this.#maxFailures);
  }

  clear(key) {
    this.#failures.delete(key);
  }
}

export class AttemptLimits {
  #account;
  #client;

  constructor({ now, limits = DEFAULT_ATTEMPT_LIMITS }) {
    this.#account = new FailureWindow(limits.account, now);
    this.#client = new FailureWindow(limits.client, now);
  }

  /** Throws 429 while the account or the client has no tries left. */
  check({ account, client }) {
    const waitMs = Math.max(this.#account.waitMs(account), this.#client.waitMs(client ?? ''));
    if (waitMs <= 0) return;
    const seconds = Math.ceil(waitMs / 1000);
    const minutes = Math.ceil(seconds / 60);
    const error = new HttpError(
      429,
      'TOO_MANY_ATTEMPTS',
      `Too many attempts. Try again in ${minutes} minute${minutes === 1 ? '' : 's'}.`,
    );
    error.headers = { 'Retry-After': String(seconds) };
    throw error;
  }

  failed({ account, client }) {
    this.#account.fail(account);
    this.#client.fail(client ?? '');
  }

  /** The account's owner proved it: its count starts again. The client's does not. */
  succeeded({ account }) {
    this.#account.clear(account);
  }
}
