// Accounts, sessions, password-reset tokens, browser hand-off codes and two-factor
// enrolment: the rules behind both the API and the landing site's forms.
import { randomUUID } from 'node:crypto';
import { HttpError } from '../http/http.js';
import { AttemptLimits } from './attempt-limits.js';
import { digest, hashPassword, isTokenShaped, newToken, verifyPassword } from './secrets.js';
import { matchingStep, newTotpSecret, totpUri } from './totp.js';

export const SESSION_TTL_MS = 30 * 24 * 3600 * 1000;
export const HANDOFF_CODE_TTL_MS = 5 * 60 * 1000;
export const MIN_PASSWORD_LENGTH = 8;
const MAX_PASSWORD_LENGTH = 256;
const BACKUP_CODE_COUNT = 10;
// What a reset revokes besides the token used: everything that signs in as the user.
const SIGN_IN_COLLECTIONS = ['sessions', 'resetTokens', 'handoffCodes'];

// The client's own e-mail check is stricter than "contains an @"; keep to the common form.
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
// The hand-off state as the desktop makes it (Base64url), within the length the client accepts.
const HANDOFF_STATE = /^[A-Za-z0-9_-]{16,255}$/;

export function normaliseEmail(email) {
  return typeof email === 'string' ? email.trim().toLowerCase() : '';
}

export function isValidEmail(email) {
  return typeof email === 'string' && email.length <= 254 && EMAIL.test(email.trim());
}

export function isValidHandoffState(state) {
  return typeof state === 'string' && HANDOFF_STATE.test(state);
}

function checkPassword(password) {
  if (typeof password !== 'string' || password.length < MIN_PASSWORD_LENGTH) {
    throw new HttpError(400, 'PASSWORD_TOO_SHORT', `Password must have at least ${MIN_PASSWORD_LENGTH} characters`);
  }
  if (password.length > MAX_PASSWORD_LENGTH) {
    throw new HttpError(400, 'PASSWORD_TOO_LONG', 'Password is too long');
  }
}

export function publicUser(user) {
  return { id: user.id, email: user.email, name: user.name ?? null };
}

export class Accounts {
  #store;
  #now;
  #resetTokenTtlMs;
  #mail;
  #passwords;
  #limits;
  #decoyHash;
  #log;

  /**
   * `passwords` ({hash, verify}) derives and checks password hashes; `attemptLimits`
   * overrides the allowance of wrong passwords and codes (see attempt-limits.js).
   */
  constructor({
    store,
    now,
    resetTokenTtlMs,
    mail,
    log = () => {},
    passwords = { hash: hashPassword, verify: verifyPassword },
    attemptLimits,
  }) {
    this.#store = store;
    this.#log = log;
    this.#now = now;
    this.#resetTokenTtlMs = resetTokenTtlMs;
    this.#mail = mail;
    this.#passwords = passwords;
    this.#limits = new AttemptLimits({ now, limits: attemptLimits });
    // A hash of no one's password, made at the start: an unknown e-mail is checked
    // against it, so it costs one key derivation, exactly as a known one does.
    this.#decoyHash = passwords.hash(newToken());
  }

  get #users() {
    return this.#store.collection('users');
  }

  userById(id) {
    return this.#users[id] ?? null;
  }

  userByEmail(email) {
    const wanted = normaliseEmail(email);
    return Object.values(this.#users).find((user) => user.emailKey === wanted) ?? null;
  }

  async signUp({ email, password, name }) {
    if (!isValidEmail(email)) throw new HttpError(400, 'INVALID_EMAIL', 'Invalid email');
    checkPassword(password);
    if (this.userByEmail(email)) throw new HttpError(422, 'USER_ALREADY_EXISTS', 'An account with this email already exists');
    const trimmedName = typeof name === 'string' && name.trim() !== '' ? name.trim().slice(0, 100) : null;
    const user = {
      id: randomUUID(),
      email: email.trim(),
      emailKey: normaliseEmail(email),
      name: trimmedName,
      passwordHash: await this.#passwords.hash(password),
      createdAt: new Date(this.#now()).toISOString(),
      twoFactor: { enabled: false, secret: null, pendingSecret: null, backupCodeDigests: [] },
    };
    this.#users[user.id] = user;
    this.#store.save();
    return user;
  }

  /**
   * The user whose e-mail and password these are. With two-factor on, `code` must be a
   * current authenticator code or an unused backup code; `requireSecondFactor` false
   * lets the caller answer "two-factor required" itself. `client` is the caller's
   * address: wrong passwords and codes count against it and against the account.
   */
  async authenticate({ email, password, code }, { client, requireSecondFactor = true } = {}) {
    const attempt = { account: normaliseEmail(email), client };
    this.#limits.check(attempt);
    const user = this.userByEmail(email);
    // The same work for an unknown e-mail, so the answer time does not tell which accounts exist.
    const decoy = await this.#decoyHash;
    const ok = await this.#passwords.verify(String(password ?? ''), user?.passwordHash ?? decoy);
    if (!user || !ok) {
      this.#limits.failed(attempt);
      throw new HttpError(401, 'INVALID_EMAIL_OR_PASSWORD', 'Invalid email or password');
    }
    if (user.twoFactor.enabled && requireSecondFactor) {
      if (!code) throw new HttpError(401, 'TWO_FACTOR_REQUIRED', 'Enter the code from your authenticator app');
      if (!this.#useSecondFactor(user, String(code).trim())) {
        this.#limits.failed(attempt);
        throw new HttpError(401, 'INVALID_TWO_FACTOR_CODE', 'Invalid authentication code');
      }
    }
    // A password alone does not reset the count of an account whose second factor it skipped.
    if (!user.twoFactor.enabled || requireSecondFactor) this.#limits.succeeded(attempt);
    return user;
  }

  async #checkOwnPassword(user, password, client) {
    const attempt = { account: user.emailKey, client };
    this.#limits.check(attempt);
    if (!(await this.#passwords.verify(String(password ?? ''), user.passwordHash))) {
      this.#limits.failed(attempt);
      throw new HttpError(400, 'INVALID_PASSWORD', 'Invalid password');
    }
  }

  // ---- sessions

  createSession(user, kind = 'api') {
    const token = newToken();
    this.#store.collection('sessions')[digest(token)] = {
      userId: user.id,
      kind,
      createdAt: this.#now(),
      expiresAt: this.#now() + SESSION_TTL_MS,
    };
    this.#store.save();
    return token;
  }

  /** {token, user, session} for a valid, unexpired session token, else null. */
  findSession(token) {
    if (!isTokenShaped(token)) return null;
    const sessions = this.#store.collection('sessions');
    const key = digest(token);
    const session = sessions[key];
    if (!session) return null;
    const user = this.userById(session.userId);
    if (!user || session.expiresAt <= this.#now()) {
      delete sessions[key];
      this.#store.save();
      return null;
    }
    return { token, user, session };
  }

  revokeSession(token) {
    if (!isTokenShaped(token)) return;
    const sessions = this.#store.collection('sessions');
    if (delete sessions[digest(token)]) this.#store.save();
  }

  // ---- browser hand-off

  /** A one-time code for the desktop sign-in of `user`, bound to the desktop's `state`. */
  issueHandoffCode(user, state) {
    if (!isValidHandoffState(state)) throw new HttpError(400, 'INVALID_STATE', 'Invalid sign-in request');
    const code = newToken();
    this.#store.collection('handoffCodes')[digest(code)] = {
      userId: user.id,
      state,
      expiresAt: this.#now() + HANDOFF_CODE_TTL_MS,
    };
    this.#store.save();
    return code;
  }

  /** Trades a hand-off code for a session; the code works once, with its own state, before it expires. */
  exchangeHandoffCode({ code, state }) {
    const codes = this.#store.collection('handoffCodes');
    const key = isTokenShaped(code) ? digest(code) : null;
    const entry = key ? codes[key] : undefined;
    if (entry) {
      delete codes[key];
      this.#store.save();
    }
    const user = entry ? this.userById(entry.userId) : null;
    if (!entry || entry.state !== state || entry.expiresAt <= this.#now() || !user) {
      throw new HttpError(400, 'INVALID_CODE', 'Invalid or expired sign-in code');
    }
    return { user, token: this.createSession(user) };
  }

  // ---- password reset

  /**
   * Sends a reset link when the account exists; says nothing either way, not even by
   * failing. Callers answer the request before calling this, so that the answer's
   * time does not tell whether a link was made and mailed.
   */
  requestPasswordReset(email, linkFor) {
    try {
      this.#mailResetLink(email, linkFor);
    } catch (error) {
      this.#log(`[service] password reset link not sent: ${error?.stack ?? error}`);
    }
  }

  #mailResetLink(email, linkFor) {
    const user = this.userByEmail(email);
    if (!user) return;
    const token = newToken();
    this.#store.collection('resetTokens')[digest(token)] = {
      userId: user.id,
      expiresAt: this.#now() + this.#resetTokenTtlMs,
    };
    this.#store.save();
    this.#mail.send({
      to: user.email,
      subject: 'Reset your Quellorn password',
      text:
        `Someone asked to reset the password of your Quellorn account.\n\n` +
        `Open this link to choose a new one:\n${linkFor(token)}\n\n` +
        `Or open it in Quellorn directly:\nquellorn://reset-password?token=${token}\n\n` +
        `The link works once, for ${Math.round(this.#resetTokenTtlMs / 60000)} minutes.\n`,
    });
  }

  async resetPassword({ token, newPassword }) {
    checkPassword(newPassword);
    const tokens = this.#store.collection('resetTokens');
    const key = isTokenShaped(token) ? digest(token) : null;
    const entry = key ? tokens[key] : undefined;
    const user = entry ? this.userById(entry.userId) : null;
    if (!entry || entry.expiresAt <= this.#now() || !user) {
      if (entry) {
        delete tokens[key];
        this.#store.save();
      }
      throw new HttpError(400, 'INVALID_TOKEN', 'Invalid or expired reset token');
    }
    user.passwordHash = await this.#passwords.hash(newPassword);
    // Whoever knew the old password, or holds another link or a pending browser
    // sign-in, is signed out with it.
    for (const name of SIGN_IN_COLLECTIONS) {
      const collection = this.#store.collection(name);
      for (const [entryKey, other] of Object.entries(collection)) if (other.userId === user.id) delete collection[entryKey];
    }
    this.#store.save();
  }

  // ---- two-factor

  async beginTwoFactor(user, password, { client } = {}) {
    await this.#checkOwnPassword(user, password, client);
    const secret = newTotpSecret();
    const backupCodes = Array.from({ length: BACKUP_CODE_COUNT }, () => newToken().slice(0, 10));
    user.twoFactor.pendingSecret = secret;
    user.twoFactor.pendingBackupCodeDigests = backupCodes.map(digest);
    this.#store.save();
    return { totpURI: totpUri({ secret, accountName: user.email }), backupCodes };
  }

  /** Checks an authenticator code; the first good code of a pending enrolment turns two-factor on. */
  verifyTwoFactorCode(user, code, { client } = {}) {
    const twoFactor = user.twoFactor;
    const secret = twoFactor.pendingSecret ?? (twoFactor.enabled ? twoFactor.secret : null);
    if (!secret) throw new HttpError(400, 'TWO_FACTOR_NOT_ENABLED', 'Two-factor authentication is not being set up');
    const attempt = { account: user.emailKey, client };
    this.#limits.check(attempt);
    if (!this.#useTotp(user, secret, String(code ?? '').trim())) {
      this.#limits.failed(attempt);
      throw new HttpError(400, 'INVALID_TWO_FACTOR_CODE', 'Invalid authentication code');
    }
    if (twoFactor.pendingSecret) {
      twoFactor.secret = twoFactor.pendingSecret;
      twoFactor.backupCodeDigests = twoFactor.pendingBackupCodeDigests ?? [];
      twoFactor.pendingSecret = null;
      twoFactor.pendingBackupCodeDigests = [];
      twoFactor.enabled = true;
    }
    this.#store.save();
  }

  /**
   * Turns two-factor off. While it is on, a current authenticator code or a backup code
   * is needed besides the password: the password alone is what the second factor is
   * there to back up.
   */
  async disableTwoFactor(user, { password, code }, { client } = {}) {
    await this.#checkOwnPassword(user, password, client);
    if (user.twoFactor.enabled) {
      const given = typeof code === 'string' ? code.trim() : '';
      if (given === '') throw new HttpError(400, 'TWO_FACTOR_CODE_REQUIRED', 'Enter the code from your authenticator app');
      const attempt = { account: user.emailKey, client };
      if (!this.#useSecondFactor(user, given)) {
        this.#limits.failed(attempt);
        throw new HttpError(400, 'INVALID_TWO_FACTOR_CODE', 'Invalid authentication code');
      }
    }
    user.twoFactor = { enabled: false, secret: null, pendingSecret: null, backupCodeDigests: [] };
    this.#store.save();
  }

  // A code's time step is remembered once used, so a code overheard once cannot be replayed.
  #useTotp(user, secret, code) {
    const step = matchingStep(secret, code, this.#now());
    if (step === null) return false;
    const used = this.#store.collection('usedTotpSteps');
    const last = used[user.id] ?? -1;
    if (step <= last) return false;
    used[user.id] = step;
    return true;
  }

  #useSecondFactor(user, code) {
    if (/^\d{6}$/.test(code)) {
      const ok = this.#useTotp(user, user.twoFactor.secret, code);
      this.#store.save();
      return ok;
    }
    const index = user.twoFactor.backupCodeDigests.indexOf(digest(code));
    if (index < 0) return false;
    user.twoFactor.backupCodeDigests.splice(index, 1);
    this.#store.save();
    return true;
  }

  // ---- deletion

  deleteAccount(user, confirmEmail) {
    if (normaliseEmail(confirmEmail) !== user.emailKey) {
      throw new HttpError(400, 'EMAIL_MISMATCH', "The email didn't match the account");
    }
    for (const name of ['sessions', 'resetTokens', 'handoffCodes', 'checkouts', 'portalSessions']) {
      const collection = this.#store.collection(name);
      for (const [key, entry] of Object.entries(collection)) if (entry.userId === user.id) delete collection[key];
    }
    for (const name of ['subscriptions', 'wallets', 'hives', 'usedTotpSteps']) delete this.#store.collection(name)[user.id];
    delete this.#users[user.id];
    this.#store.save();
  }
}
