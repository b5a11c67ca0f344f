// The desktop page calls the API from its own origin with credentials included, so the
// browser engine wants the exact origin echoed back and credentials allowed. Only the
// origins the service was started with get that; others get no CORS headers at all.

const ALLOWED_METHODS = 'GET, POST, PATCH, PUT, DELETE';
const ALLOWED_HEADERS = 'Authorization, Content-Type, Last-Event-ID';
// The sign-in may carry the token only in this header, which a page cannot read unless exposed.
const EXPOSED_HEADERS = 'set-auth-token';

export function corsHeaders(req, allowedOrigins) {
  const origin = req.headers.origin;
  if (!origin || !allowedOrigins.includes(origin)) return {};
  return {
    'Access-Control-Allow-Origin': origin,
    'Access-Control-Allow-Credentials': 'true',
    'Access-Control-Expose-Headers': EXPOSED_HEADERS,
    Vary: 'Origin',
  };
}

/** Answers a preflight request; true when it was one. */
export function answerPreflight(req, res, allowedOrigins) {
  if (req.method !== 'OPTIONS') return false;
  const headers = corsHeaders(req, allowedOrigins);
  if (headers['Access-Control-Allow-Origin']) {
    headers['Access-Control-Allow-Methods'] = ALLOWED_METHODS;
    headers['Access-Control-Allow-Headers'] = ALLOWED_HEADERS;
    headers['Access-Control-Max-Age'] = '600';
  }
  res.writeHead(204, headers);
  res.end();
  return true;
}
