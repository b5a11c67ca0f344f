// The drawer's texts that follow from the feed and the input: token counts, the status
// line under the feed, the mention note and the toasts of a failed submit.
import type { ToastInput } from "../../shell/toast/Toaster";
import type { FeedItem } from "../stores/activityFeed";
import type { SubmitError } from "../submitRequest";

/** "<n>" below 1,000, else the thousands with one decimal and "k". */
export function tokenCount(tokens: number): string {
  return tokens >= 1000 ? `${(tokens / 1000).toFixed(1)}k` : String(tokens);
}

/** Minutes, a colon and two-digit seconds. */
export function clockText(ms: number): string {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}

/** The active item that started last (a later item wins a tie), or null. */
export function latestActive(items: readonly FeedItem[]): FeedItem | null {
  let found: FeedItem | null = null;
  for (const item of items) if (item.status === "active" && (found === null || item.startedAt >= found.startedAt)) found = item;
  return found;
}

/** The line under the feed; null without items (the line is then hidden). */
export function statusLine(feed: { items: readonly FeedItem[]; startedAt: number | null; lastEventAt: number | null }, now: number): string | null {
  if (feed.items.length === 0) return null;
  const active = latestActive(feed.items);
  if (!active) {
    const waiting = [...feed.items].reverse().find((item) => item.status === "needs_input");
    return waiting ? waiting.title : "Idle";
  }
  const parts = [active.title];
  if (feed.startedAt !== null) parts.push(clockText(now - active.startedAt));
  if (active.kind === "reasoning" && (active.tokens ?? 0) > 0) parts.push(`${tokenCount(active.tokens!)} tokens`);
  if (feed.lastEventAt !== null) {
    const age = now - feed.lastEventAt;
    parts.push(age < 3000 ? "now" : `last update ${Math.round(age / 1000)}s ago`);
  }
  return parts.join(" · ");
}

/** A reasoning block's heading: its title and, with tokens, how many. */
export function reasoningTitle(item: FeedItem): string {
  return (item.tokens ?? 0) > 0 ? `${item.title} · ${tokenCount(item.tokens!)} tokens` : item.title;
}

/** Whether the at sign just typed at `caret - 1` stands at the start or after white space. */
export function typedMention(text: string, caret: number): boolean {
  if (caret < 1 || text[caret - 1] !== "@") return false;
  return caret === 1 || /\s/.test(text[caret - 2]!);
}

export const MENTION_NOTE = "Mention suggestions land in sprint 6.";

export function submitFailureToast(error: SubmitError): ToastInput {
  switch (error.kind) {
    case "no-hive":
      return { variant: "warning", title: "No active Hive", description: "Open or create a Hive before submitting a request to the Vidov." };
    case "unauthorized":
      return {
        variant: "warning",
        title: "Sign-in not accepted",
        description:
          "The Vidov couldn't verify your session. Try signing out and back in; if it keeps happening, the Vidov service may be updating — wait a moment and retry.",
      };
    case "rate-limited":
      return { variant: "warning", title: "Too many plans in flight", description: "Wait for an in-progress plan to finish before starting another." };
    case "unavailable":
      return {
        variant: "warning",
        title: "Vidov is temporarily unavailable",
        description: "Couldn't reach the Vidov service — it may be starting up. Your request is saved; try Send again in a moment.",
      };
    case "server":
      return { variant: "error", title: "Vidov could not start the plan", description: error.message };
    case "network":
      return { variant: "error", title: "Could not reach the Vidov", description: error.message };
  }
}

/** The input's height: its content's, from 2 up to 8 lines. */
export function inputHeight(scrollHeight: number, lineHeight: number): number {
  const line = Number.isFinite(lineHeight) && lineHeight > 0 ? lineHeight : 21;
  return Math.min(Math.max(scrollHeight, 2 * line), 8 * line);
}
