// The activity feed: what the planner is doing, as a list of cards that open and close as
// its events arrive (thinking, decomposing, workers, drone reviews, questions for the user).
import type { Draft } from "immer";
import type { PlannerEvent } from "../../contracts/plannerEvents";
import { createPerHiveStore } from "./perHive";
import { AUTO_DENIED_TEXT } from "./permissionQueue";

export type FeedItemKind = "step" | "reasoning" | "interaction" | "worker" | "review";
export type FeedItemStatus = "active" | "done" | "failed" | "needs_input";
export type FeedInteraction = "clarification" | "confirm_run" | "permission" | "task_escalation" | "escalation";

export interface FeedItem {
  id: string;
  kind: FeedItemKind;
  title: string;
  status: FeedItemStatus;
  startedAt: number;
  endedAt?: number;
  detail?: string;
  tokens?: number;
  taskId?: string;
  interaction?: FeedInteraction;
}

export interface FeedSlice {
  items: FeedItem[];
  startedAt: number | null;
  lastEventAt: number | null;
  openOccurrence: Record<string, string>;
  occurrenceCount: Record<string, number>;
}

export const FEED_DETAIL_CAP = 2000;

const emptyFeed = (): FeedSlice => ({ items: [], startedAt: null, lastEventAt: null, openOccurrence: {}, occurrenceCount: {} });

const PHASE_TITLES: Record<string, string> = {
  validator: "Validating the plan",
  replanner: "Replanning the failed sub-tree",
  executor: "Deciding retry vs accept",
};

/** What the user answered on a card, once the service took the answer. */
export type FeedAnswer =
  | { to: "permission"; requestId: string; decision: "allow" | "deny" }
  | { to: "run" }
  | { to: "escalation" }
  | { to: "task_escalation"; taskId: string };

/** Closes an item that still waits for the user; one already closed keeps how it ended. */
function closeWaiting(feed: Draft<FeedSlice>, id: string, fields: Partial<FeedItem>, now: number): void {
  const item = feed.items.find((i) => i.id === id);
  if (item && item.status === "needs_input") Object.assign(item, { endedAt: now, ...fields });
}

/** Closes the card the user answered: a permission request, the offer to run the ready plan or an escalation. */
export function reduceAnswer(feed: Draft<FeedSlice>, answer: FeedAnswer, now: number): void {
  switch (answer.to) {
    case "permission":
      closeWaiting(feed, `permission:${answer.requestId}`, { status: "done", detail: answer.decision === "allow" ? "Allowed" : "Denied" }, now);
      break;
    case "run":
      closeWaiting(feed, "ready", { status: "done" }, now);
      break;
    case "escalation":
      closeWaiting(feed, "escalation:plan", { status: "done" }, now);
      break;
    case "task_escalation":
      closeWaiting(feed, `escalation:${answer.taskId}`, { status: "done" }, now);
      break;
  }
}

/** Applies one planner event to a hive's feed, with `now` as the local time in milliseconds. */
export function reduceFeed(feed: Draft<FeedSlice>, event: PlannerEvent, now: number): void {
  if (event.type === "queen.plan.started") {
    feed.items = [{ id: "understood", kind: "step", title: "Understood your request", status: "active", startedAt: now }];
    feed.startedAt = now;
    feed.lastEventAt = now;
    feed.openOccurrence = {};
    feed.occurrenceCount = {};
    return;
  }

  const find = (id: string) => feed.items.find((item) => item.id === id);
  const upsert = (id: string, fresh: Omit<FeedItem, "id" | "startedAt">, change: (item: Draft<FeedItem>) => void) => {
    let item = find(id);
    if (!item) {
      item = { id, startedAt: now, ...fresh };
      feed.items.push(item);
      item = feed.items[feed.items.length - 1]!;
    }
    change(item);
  };
  const close = (id: string, fields: Partial<FeedItem>) => {
    const item = find(id);
    if (item) Object.assign(item, { endedAt: now, ...fields });
  };
  const openOccurrence = (key: string): string => {
    const open = feed.openOccurrence[key];
    if (open !== undefined) return open;
    const n = (feed.occurrenceCount[key] ?? 0) + 1;
    feed.occurrenceCount[key] = n;
    const id = n === 1 ? key : `${key}:${n}`;
    feed.openOccurrence[key] = id;
    return id;
  };
  const closeOccurrence = (key: string, fields: Partial<FeedItem>) => {
    const id = feed.openOccurrence[key] ?? key;
    delete feed.openOccurrence[key];
    close(id, fields);
  };
  const appendLine = (item: Draft<FeedItem>, line: string) => {
    item.detail = `${item.detail ?? ""}\n${line}`.trimStart();
  };

  switch (event.type) {
    case "queen.plan.thought": {
      const phase = event.phase ?? "planner";
      const key = phase === "planner" ? (event.source === "reasoning" ? "model-reasoning" : "thinking") : `phase:${phase}`;
      const title = key === "model-reasoning" ? "Model reasoning" : key === "thinking" ? "Thinking" : PHASE_TITLES[phase]!;
      upsert(openOccurrence(key), { kind: "reasoning", title, status: "active", detail: "", tokens: 0 }, (item) => {
        item.detail = (item.detail ?? "") + event.delta;
        item.tokens = (item.tokens ?? 0) + Math.ceil(event.delta.length * 0.25);
      });
      break;
    }
    case "queen.plan.phase_started":
      upsert(openOccurrence(`phase:${event.phase}`), { kind: "reasoning", title: event.label, status: "active" }, (item) => {
        item.status = "active";
        item.title = event.label;
      });
      break;
    case "queen.plan.phase_done":
      closeOccurrence(`phase:${event.phase}`, { status: "done" });
      break;
    case "queen.replan_started":
      upsert(openOccurrence("phase:replanner"), { kind: "reasoning", title: PHASE_TITLES.replanner!, status: "active" }, (item) => {
        item.status = "active";
      });
      break;
    case "queen.replan_completed":
      closeOccurrence("phase:replanner", { status: "done" });
      break;
    case "queen.plan.task_added":
      upsert("decompose", { kind: "step", title: "Decomposing", status: "active", detail: "" }, (item) =>
        appendLine(item, `- ${event.task.title}`),
      );
      break;
    case "queen.plan.clarifying_questions":
      upsert(
        "clarification",
        { kind: "interaction", interaction: "clarification", title: "Vidov needs clarification", status: "needs_input" },
        (item) => {
          item.status = "needs_input";
        },
      );
      break;
    case "queen.plan.resumed":
      close("clarification", { status: "done" });
      close("escalation:plan", { status: "done" });
      break;
    case "queen.plan.complete": {
      closeOccurrence("thinking", { status: "done", title: "Thought for a while" });
      closeOccurrence("model-reasoning", { status: "done" });
      close("decompose", { status: "done", title: "Decomposed the request" });
      closeOccurrence("phase:validator", { status: "done" });
      const title = `Plan ready — ${Array.isArray(event.dag.tasks) ? event.dag.tasks.length : 0} tasks`;
      upsert("ready", { kind: "interaction", interaction: "confirm_run", title, status: "needs_input" }, (item) => {
        item.status = "needs_input";
        item.title = title;
      });
      break;
    }
    case "queen.plan.failed":
      closeOccurrence("phase:validator", { status: "failed" });
      feed.items.push({ id: `failed:${now}`, kind: "step", title: "Planning failed", status: "failed", startedAt: now, detail: event.message });
      break;
    case "queen.execution.worker_spawn":
      // A worker at work means the plan runs, whoever started it.
      closeWaiting(feed, "ready", { status: "done" }, now);
      upsert(`task:${event.task_id}`, { kind: "worker", title: `Worker → ${event.task_id}`, status: "active", taskId: event.task_id, detail: "" }, (item) => {
        item.status = "active";
      });
      break;
    case "queen.execution.worker_output":
      upsert(`task:${event.task_id}`, { kind: "worker", title: `Worker → ${event.task_id}`, status: "active", taskId: event.task_id, detail: "" }, (item) => {
        item.detail = ((item.detail ?? "") + event.chunk).slice(-FEED_DETAIL_CAP);
      });
      break;
    case "queen.execution.task_done":
      close(`task:${event.task_id}`, { status: "done" });
      break;
    case "queen.execution.task_failed":
      close(`task:${event.task_id}`, { status: "failed", detail: event.reason });
      break;
    case "queen.review.aggregated":
      upsert("review", { kind: "review", title: "Drone review", status: "done" }, (item) => {
        item.status = "done";
      });
      break;
    case "drone.review.started":
    case "drone.issue.found":
    case "drone.review.ready": {
      const ready = event.type === "drone.review.ready";
      const fresh: Omit<FeedItem, "id" | "startedAt"> = {
        kind: "review",
        title: `${event.drone_id} reviewing ${event.task_id}`,
        status: ready ? "done" : "active",
        taskId: event.task_id,
        detail: "",
        ...(ready ? { endedAt: now } : {}),
      };
      upsert(`drone:${event.run_id}:${event.drone_id}`, fresh, (item) => {
        if (event.type === "drone.review.started") {
          item.status = "active";
        } else if (event.type === "drone.issue.found") {
          item.status = "active";
          appendLine(item, `- [${event.issue.severity}] ${event.issue.title}`);
        } else {
          item.status = "done";
          item.endedAt = now;
          const found = event.issue_count === 0 ? "no issues found" : `${event.issue_count} issue(s) found`;
          item.detail = `${item.detail ?? ""}\n→ ${found}`.trim();
        }
      });
      break;
    }
    case "queen.task.escalated":
      upsert(
        `escalation:${event.task_id}`,
        { kind: "interaction", interaction: "task_escalation", title: `Task ${event.task_id} needs you`, status: "needs_input", taskId: event.task_id },
        (item) => {
          item.status = "needs_input";
        },
      );
      break;
    case "queen.escalation_needed":
      upsert(
        "escalation:plan",
        { kind: "interaction", interaction: "escalation", title: "Vidov is stuck — needs your guidance", status: "needs_input" },
        (item) => {
          item.status = "needs_input";
        },
      );
      break;
    case "queen.permission_request":
      upsert(
        `permission:${event.request_id}`,
        { kind: "interaction", interaction: "permission", title: `Allow ${event.tool_id}?`, status: "needs_input" },
        (item) => {
          item.status = "needs_input";
        },
      );
      break;
    case "queen.escalation.resolved":
      closeWaiting(feed, `escalation:${event.task_id}`, { status: "done" }, now);
      break;
    case "queen.permission_auto_denied":
      closeWaiting(feed, `permission:${event.request_id}`, { status: "failed", detail: AUTO_DENIED_TEXT }, now);
      break;
    default:
      break;
  }

  feed.startedAt ??= now;
  feed.lastEventAt = now;
  const understood = find("understood");
  if (understood && understood.status === "active") Object.assign(understood, { status: "done", endedAt: now });
}

export const useActivityFeed = createPerHiveStore(emptyFeed, ({ change }) => ({
  apply(hiveId: string, event: PlannerEvent, now: number = Date.now()) {
    change(hiveId, (feed) => reduceFeed(feed, event, now));
  },
  /** A batch of events in one change; one event the feed cannot take does not cost the others. */
  applyAll(hiveId: string, events: readonly PlannerEvent[], now: number = Date.now()) {
    if (events.length === 0) return;
    change(hiveId, (feed) => {
      for (const event of events) {
        try {
          reduceFeed(feed, event, now);
        } catch (error) {
          console.warn("[queen-ws] the activity feed could not take", event.type, error);
        }
      }
    });
  },
  answered(hiveId: string, answer: FeedAnswer, now: number = Date.now()) {
    change(hiveId, (feed) => reduceAnswer(feed, answer, now));
  },
}));
