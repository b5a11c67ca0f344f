// Passwords, tokens and one-time codes. Passwords are kept only as scrypt hashes;
// tokens (sessions, reset links, hand-off codes, checkout links) are kept only as
// SHA-256 digests, so the data file alone lets nobody sign in.
import { createHash, randomBytes, scrypt, timingSafeEqual } from 'node:crypto';
import { promisify } from 'node:util';

const scryptAsync = promisify(scrypt);

// Cost parameters stored with each hash, so they can be raised without breaking old ones.
const SCRYPT = { N: 16384, r: 8, p: 1, keyLength: 64 };

export async function hashPassword(password) {
  const salt = randomBytes(16);
  const key = await scryptAsync(password, salt, SCRYPT.keyLength, { N: SCRYPT.N, r: SCRYPT.r, p: SCRYPT.p });
  return `scrypt$${SCRYPT.N}$${SCRYPT.r}$${SCRYPT.p}$${salt.toString('base64')}$${key.toString('base64')}`;
}

export async function verifyPassword(password, stored) {
  const [kind, n, r, p, saltText, keyText] = String(stored).split('$');
  if (kind !== 'scrypt' || !keyText) return false;
  const expected = Buffer.from(keyText, 'base64');
  const key = await scryptAsync(password, Buffer.from(saltText, 'base64'), expected.length, {
    N: Number(n),
    r: Number(r),
    p: Number(p),
  });
  return timingSafeEqual(key, expected);
}

/**
 * A random token of 32 bytes in Base64url without padding: letters, digits, "-" and "_"
 * only, so it is a valid HTTP token character string and can travel as a WebSocket
 * subprotocol ("session.<token>") as well as in a URL or a header.
 */
export function newToken() {
  return randomBytes(32).toString('base64url');
}

export function digest(token) {
  return createHash('sha256').update(String(token)).digest('hex');
}

/** True when `token` has the shape of a token this service issues (checked before any look-up). */
export function isTokenShaped(token) {
  return typeof token === 'string' && /^[A-Za-z0-9_-]{43}$/.test(token);
}
