// The current hive's activity feed: what the planner does, as rows that follow the newest
// one while the user stays near the bottom, with the cards that ask the user for input.
import { ChevronDown, ChevronRight, Loader2 } from "lucide-react";
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { StatusDot, type DotTone } from "../planUi";
import { useActivityFeed, type FeedItem, type FeedSlice } from "../stores/activityFeed";
import { usePermissionQueue } from "../stores/permissionQueue";
import { ClarificationCard } from "./ClarificationCard";
import { ConfirmRunCard } from "./ConfirmRunCard";
import { EscalationCard, TaskEscalationCard } from "./EscalationCards";
import { reasoningTitle, statusLine } from "./feedText";
import { PermissionCard, PermissionError } from "./PermissionCard";
import { useStoreAtMostEvery } from "./useStoreAtMostEvery";

const FOLLOW_WITHIN_PX = 48;

/** The feed and its status line are redrawn at most this often while a plan is busy... */
export const FEED_REDRAW_MS = 250;
/** ...and this long after a change that follows a quiet spell. */
export const FEED_FIRST_REDRAW_MS = 50;
const BLOCK_FOLLOW_WITHIN_PX = 24;

const TONE_OF: Record<FeedItem["status"], DotTone> = { active: "queen", done: "jade", failed: "red", needs_input: "queen" };

/** Keeps a scroller at its bottom while the user is within `within` pixels of it. */
function useFollowBottom(within: number, content: unknown) {
  const ref = useRef<HTMLDivElement>(null);
  const following = useRef(true);
  const onScroll = () => {
    const el = ref.current;
    if (el) following.current = el.scrollHeight - el.scrollTop - el.clientHeight <= within;
  };
  useLayoutEffect(() => {
    const el = ref.current;
    if (el && following.current) el.scrollTop = el.scrollHeight;
  }, [content]);
  return { ref, onScroll };
}

/**
 * How much of a long detail is drawn until the user asks for all of it: a plan's reasoning
 * and its reviews grow by every event, and laying the whole text out again on each one
 * froze the page within a minute of a busy plan.
 */
export const DETAIL_SHOWN_CHARS = 4000;

/** The newest part of a detail, with a button that shows the rest. */
function DetailText({ text, className }: { text: string; className: string }) {
  const [all, setAll] = useState(false);
  const hidden = all ? 0 : Math.max(0, text.length - DETAIL_SHOWN_CHARS);
  return (
    <>
      {hidden > 0 && (
        <button type="button" className="pl-4 text-left text-[11px] text-amber-300 hover:underline" onClick={() => setAll(true)}>
          Show {hidden.toLocaleString()} earlier characters
        </button>
      )}
      <pre className={className}>
        {shownLines(text, hidden).map((line) => (
          <div key={line.number}>{line.text}</div>
        ))}
      </pre>
    </>
  );
}

/**
 * The text from `from` on, a block per line (with its line feed), each keyed by its line's
 * number in the whole text: a detail that grows redraws only its new lines (and a cut first
 * one), not the whole text laid out again.
 */
export function shownLines(text: string, from: number): { number: number; text: string }[] {
  let number = 0;
  for (let at = text.indexOf("\n"); at !== -1 && at < from; at = text.indexOf("\n", at + 1)) number += 1;
  const lines: { number: number; text: string }[] = [];
  let start = from;
  while (start < text.length) {
    const end = text.indexOf("\n", start);
    const stop = end === -1 ? text.length : end + 1;
    lines.push({ number: number++, text: text.slice(start, stop) });
    start = stop;
  }
  return lines;
}

function StepRow({ item, children }: { item: FeedItem; children?: ReactNode }) {
  return (
    <div className="flex flex-col gap-1 px-1" data-feed-item={item.id}>
      <div className="flex items-center gap-2 text-xs text-neutral-200">
        <StatusDot tone={TONE_OF[item.status]} pulse={item.status === "active"} label={item.status} />
        <span className="truncate">{item.title}</span>
      </div>
      {item.detail && item.kind !== "worker" && <DetailText text={item.detail} className="whitespace-pre-wrap pl-4 font-sans text-[11px] text-neutral-400" />}
      {item.detail && item.kind === "worker" && (
        <pre className="ml-4 max-h-40 overflow-auto whitespace-pre-wrap rounded bg-neutral-950 p-2 text-[11px] text-neutral-400">{item.detail}</pre>
      )}
      {children}
    </div>
  );
}

function ReasoningBlock({ item }: { item: FeedItem }) {
  const active = item.status === "active";
  const [open, setOpen] = useState(active);
  useEffect(() => {
    if (!active) setOpen(false);
  }, [active]);
  const body = useFollowBottom(BLOCK_FOLLOW_WITHIN_PX, item.detail);
  return (
    <div className="px-1" data-feed-item={item.id}>
      <button type="button" aria-expanded={open} className="flex w-full items-center gap-1 text-left text-xs text-neutral-300 hover:text-neutral-100" onClick={() => setOpen((o) => !o)}>
        {open ? <ChevronDown className="h-3 w-3" /> : <ChevronRight className="h-3 w-3" />}
        {active && <Loader2 className="h-3 w-3 animate-spin text-amber-300" />}
        <span className="truncate">{reasoningTitle(item)}</span>
      </button>
      {open && (
        <div ref={body.ref} onScroll={body.onScroll} className="ml-4 mt-1 max-h-48 overflow-auto">
          <DetailText text={item.detail ?? ""} className="whitespace-pre-wrap text-[11px] text-neutral-400" />
        </div>
      )}
    </div>
  );
}

function InteractionRow({ item, hiveId }: { item: FeedItem; hiveId: string }) {
  const firstRequest = usePermissionQueue((s) => s.queue[0]?.request ?? null);
  const step = <StepRow item={item} />;
  switch (item.interaction) {
    case "clarification":
      return <ClarificationCard hiveId={hiveId} title={item.title} fallback={step} />;
    case "confirm_run":
      return <ConfirmRunCard hiveId={hiveId} title={item.title} fallback={step} />;
    case "escalation":
      return <EscalationCard hiveId={hiveId} title={item.title} fallback={step} />;
    case "task_escalation":
      return <TaskEscalationCard hiveId={hiveId} title={item.title} fallback={step} />;
    case "permission": {
      const requestId = item.id.slice("permission:".length);
      if (firstRequest?.request_id === requestId) return <PermissionCard hiveId={hiveId} title={item.title} request={firstRequest} />;
      return (
        <StepRow item={item}>
          <PermissionError requestId={requestId} />
        </StepRow>
      );
    }
    default:
      return step;
  }
}

// Items keep their identity until an event changes them: a busy plan redraws the rows it
// changed, not the whole feed, on each batch of events.
const FeedRow = memo(function FeedRow({ item, hiveId }: { item: FeedItem; hiveId: string }) {
  if (item.kind === "reasoning") return <ReasoningBlock item={item} />;
  if (item.kind === "interaction") return <InteractionRow item={item} hiveId={hiveId} />;
  return <StepRow item={item} />;
});

function StatusLine({ feed }: { feed: Pick<FeedSlice, "items" | "startedAt" | "lastEventAt"> }) {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);
  const line = statusLine(feed, now);
  if (line === null) return null;
  const busy = feed.items.some((item) => item.status === "active");
  return (
    <div role="status" aria-label="Vidov status" className="flex items-center gap-2 border-t border-neutral-800 px-3 py-1.5 text-[11px] text-neutral-400">
      {busy && <Loader2 className="h-3 w-3 shrink-0 animate-spin text-amber-300" />}
      <span className="truncate">{line}</span>
    </div>
  );
}

const NO_FEED: FeedSlice = { items: [], startedAt: null, lastEventAt: null, openOccurrence: {}, occurrenceCount: {} };

export function ActivityFeed({ hiveId }: { hiveId: string }) {
  // The hive's own slice, so that a hive just switched to never shows the last one's feed.
  const feedOfHive = useCallback((state: { byHive: Record<string, FeedSlice> }) => state.byHive[hiveId] ?? NO_FEED, [hiveId]);
  const feed = useStoreAtMostEvery(useActivityFeed, feedOfHive, FEED_REDRAW_MS, FEED_FIRST_REDRAW_MS);
  const items = feed.items;
  const scroller = useFollowBottom(FOLLOW_WITHIN_PX, items);
  return (
    <>
      <div ref={scroller.ref} onScroll={scroller.onScroll} aria-label="Vidov activity" className="min-h-0 flex-1 overflow-auto px-2 py-3">
        {items.length === 0 ? (
          <p className="px-2 text-sm text-neutral-500">Describe what you want to build and the Vidov will plan it.</p>
        ) : (
          <ol className="flex flex-col gap-2">
            {items.map((item) => (
              <li key={item.id}>
                <FeedRow item={item} hiveId={hiveId} />
              </li>
            ))}
          </ol>
        )}
      </div>
      <StatusLine feed={feed} />
    </>
  );
}
