// The four service values the page is built with. They come from the build's origins,
// the very values the program's content security policy is made of (CMake cache values
// QUELLORN_SERVICE_API_ORIGIN, QUELLORN_SERVICE_WS_ORIGIN, QUELLORN_LANDING_ORIGIN,
// handed to the npm build as environment variables), so the page never calls an origin
// that the policy refuses. Without them the defaults are the CMake defaults.

export const DEFAULT_ORIGINS = {
  QUELLORN_SERVICE_API_ORIGIN: "https://api.quellorn.app",
  QUELLORN_SERVICE_WS_ORIGIN: "wss://api.quellorn.app",
  QUELLORN_LANDING_ORIGIN: "https://quellorn.app",
} as const;

export interface ServiceBases {
  VITE_API_BASE: string;
  VITE_LANDING_BASE: string;
  VITE_QUEEN_API_BASE: string;
  VITE_QUEEN_WS_URL: string;
}

// One origin: scheme, host and optional port, nothing after it.
const ORIGIN = /^[a-z][a-z0-9+.-]*:\/\/[^/\s?#;,'"\\]+$/i;

function origin(env: Record<string, string | undefined>, name: keyof typeof DEFAULT_ORIGINS, schemes: string[]): string {
  const value = (env[name] ?? "").trim() || DEFAULT_ORIGINS[name];
  if (!ORIGIN.test(value)) throw new Error(`${name} must be a single origin without a path, not "${value}"`);
  const scheme = value.slice(0, value.indexOf(":")).toLowerCase();
  if (!schemes.includes(scheme)) throw new Error(`${name} must use ${schemes.join(" or ")}, not "${value}"`);
  return value;
}

export function serviceBases(env: Record<string, string | undefined>): ServiceBases {
  const api = origin(env, "QUELLORN_SERVICE_API_ORIGIN", ["https", "http"]);
  const ws = origin(env, "QUELLORN_SERVICE_WS_ORIGIN", ["wss", "ws"]);
  const landing = origin(env, "QUELLORN_LANDING_ORIGIN", ["https", "http"]);
  return {
    VITE_API_BASE: `${api}/v1`,
    VITE_LANDING_BASE: landing,
    VITE_QUEEN_API_BASE: `${api}/v1/queen`,
    VITE_QUEEN_WS_URL: `${ws}/queen-ws`,
  };
}
