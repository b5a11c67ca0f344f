// The remote service's bases, fixed when the page was built (see service-bases.config.ts).

function withoutTrailingSlashes(text: string): string {
  return text.replace(/\/+$/, "");
}

export const serviceConfig = {
  /** Every account, billing, wallet and hive endpoint hangs below this ("…/v1"). */
  apiBase: withoutTrailingSlashes(import.meta.env.VITE_API_BASE as string),
  /** The landing site, opened in the system browser. */
  landingBase: withoutTrailingSlashes(import.meta.env.VITE_LANDING_BASE as string),
  queenApiBase: withoutTrailingSlashes(import.meta.env.VITE_QUEEN_API_BASE as string),
  queenWsUrl: import.meta.env.VITE_QUEEN_WS_URL as string,
} as const;
