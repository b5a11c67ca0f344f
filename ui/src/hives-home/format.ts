// Texts of the home screen's rows: how long ago a hive was opened and a path cut to fit.

const relativeDays = new Intl.RelativeTimeFormat("en", { numeric: "auto" });

/** How long ago `lastOpenedAt` (seconds) was, seen at `nowMs`. */
export function relativeTime(lastOpenedAt: number, nowMs: number = Date.now()): string {
  const n = Math.floor(nowMs / 1000 - lastOpenedAt);
  if (n < 60) return `${Math.max(n, 1)}s ago`;
  if (n < 3600) return `${Math.floor(n / 60)}m ago`;
  if (n < 86400) return `${Math.floor(n / 3600)}h ago`;
  if (n < 172800) return "yesterday";
  const d = Math.floor(n / 86400);
  if (d < 7) return relativeDays.format(-d, "day");
  if (d < 30) return relativeDays.format(-Math.floor(d / 7), "week");
  return relativeDays.format(-Math.floor(d / 30), "month");
}

export const PATH_DISPLAY_LIMIT = 56;

/** A path longer than the limit keeps its head and tail around an ellipsis. */
export function shortenPath(path: string, limit: number = PATH_DISPLAY_LIMIT): string {
  if (path.length <= limit) return path;
  const room = limit - 1;
  const head = Math.ceil(room / 2);
  return `${path.slice(0, head)}…${path.slice(path.length - (room - head))}`;
}
