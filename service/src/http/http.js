// Small HTTP helpers: a router of method + path patterns, body reading with a size
// limit, JSON and HTML answers, cookies, and the error value every handler may throw.

const MAX_BODY_BYTES = 64 * 1024;

/** Thrown by handlers; answered as {code, message} with `status` (and `headers`, when set). */
export class HttpError extends Error {
  constructor(status, code, message, extra = {}) {
    super(message);
    this.status = status;
    this.code = code;
    this.extra = extra;
    this.headers = {};
  }
}

// A path that cannot be decoded is the client's fault, not the service's.
function decodePathSegment(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    throw new HttpError(400, 'bad_request', 'the path holds a malformed percent-escape');
  }
}

/** The request's URL, parsed; 400 when it cannot be. */
export function requestUrl(req) {
  try {
    return new URL(req.url, 'http://x');
  } catch {
    throw new HttpError(400, 'bad_request', 'the request target is not a valid path');
  }
}

export class Router {
  #routes = [];

  /** `pattern` is a path with ":name" segments, e.g. "/v1/hives/:id". */
  add(method, pattern, handler) {
    const names = [];
    const source = pattern
      .split('/')
      .map((segment) => {
        if (!segment.startsWith(':')) return segment.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
        names.push(segment.slice(1));
        return '([^/]+)';
      })
      .join('/');
    this.#routes.push({ method, regex: new RegExp(`^${source}$`), names, handler });
    return this;
  }

  /** {handler, params} for the request, {allowed: [...methods]} when only the method differs, or null. */
  match(method, pathname) {
    const allowed = [];
    for (const route of this.#routes) {
      const found = route.regex.exec(pathname);
      if (!found) continue;
      if (route.method !== method) {
        allowed.push(route.method);
        continue;
      }
      const params = {};
      route.names.forEach((name, i) => (params[name] = decodePathSegment(found[i + 1])));
      return { handler: route.handler, params };
    }
    return allowed.length > 0 ? { allowed } : null;
  }
}

export function readBody(req, maxBytes = MAX_BODY_BYTES) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > maxBytes) {
        reject(new HttpError(413, 'payload_too_large', 'request body too large'));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

/**
 * The request's JSON object body. Only "application/json" is read: a page elsewhere can
 * send a form or plain text to this service without asking first, but not JSON, so this
 * keeps other sites from acting with a browser's session cookie.
 */
export async function readJsonBody(req) {
  const type = String(req.headers['content-type'] ?? '').split(';')[0].trim().toLowerCase();
  if (type !== 'application/json') {
    throw new HttpError(415, 'unsupported_media_type', 'the body must be application/json');
  }
  const text = await readBody(req);
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    throw new HttpError(400, 'invalid_json', 'the body is not valid JSON');
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) {
    throw new HttpError(400, 'invalid_body', 'the body must be a JSON object');
  }
  return value;
}

/** A `application/x-www-form-urlencoded` body of a landing-site form. */
export async function readFormBody(req) {
  return new URLSearchParams(await readBody(req));
}

export function sendJson(res, status, value, headers = {}) {
  const body = JSON.stringify(value);
  res.writeHead(status, {
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': Buffer.byteLength(body),
    'Cache-Control': 'no-store',
    ...headers,
  });
  res.end(body);
}

export function sendError(res, error) {
  sendJson(res, error.status, { code: error.code, message: error.message, ...error.extra }, error.headers);
}

export function parseCookies(header) {
  const cookies = {};
  for (const part of String(header ?? '').split(';')) {
    const at = part.indexOf('=');
    if (at < 0) continue;
    const name = part.slice(0, at).trim();
    if (name && !(name in cookies)) cookies[name] = part.slice(at + 1).trim();
  }
  return cookies;
}

export function cookieHeader(name, value, { maxAgeSeconds, secure }) {
  const parts = [`${name}=${value}`, 'Path=/', 'HttpOnly', 'SameSite=Lax'];
  if (maxAgeSeconds !== undefined) parts.push(`Max-Age=${maxAgeSeconds}`);
  if (secure) parts.push('Secure');
  return parts.join('; ');
}

/** The address the request came from, the client that attempt limits count against. */
export function clientAddress(req) {
  return req.socket?.remoteAddress ?? '';
}

/** The bearer token of the request, or null. */
export function bearerToken(req) {
  const found = /^Bearer (.+)$/.exec(String(req.headers.authorization ?? ''));
  return found ? found[1] : null;
}
