// How the vrask pane and the topology show workers: their order as a tree, their status,
// their last action and the age of their messages.
import type { DotTone } from "../planUi";
import type { WorkerMessageEntry, WorkerRecord, WorkerStatus } from "../stores/workerStore";

export const WORKER_STATUS: Record<WorkerStatus, { label: string; tone: DotTone; pulse: boolean }> = {
  spawning: { label: "spawning", tone: "queen", pulse: true },
  running: { label: "in progress", tone: "jade", pulse: false },
  done: { label: "done", tone: "jade", pulse: false },
  error: { label: "error", tone: "red", pulse: false },
  cancelled: { label: "cancelled", tone: "neutral", pulse: false },
};

/** The topology calls a running worker "running"; the other labels are the pane's. */
export function topologyLabel(status: WorkerStatus): string {
  return status === "running" ? "running" : WORKER_STATUS[status].label;
}

/**
 * The top-level workers in insertion order, each followed at once by its descendants,
 * depth first. A worker whose parent is unknown counts as top-level; a loop of parents
 * is cut where it closes.
 */
export function treeOrder(workers: readonly WorkerRecord[]): WorkerRecord[] {
  const ids = new Set(workers.map((w) => w.workerId));
  const children = new Map<string, WorkerRecord[]>();
  for (const worker of workers) {
    if (worker.parentWorkerId === null || !ids.has(worker.parentWorkerId)) continue;
    const list = children.get(worker.parentWorkerId) ?? [];
    list.push(worker);
    children.set(worker.parentWorkerId, list);
  }
  const ordered: WorkerRecord[] = [];
  const placed = new Set<string>();
  const visit = (worker: WorkerRecord) => {
    if (placed.has(worker.workerId)) return;
    placed.add(worker.workerId);
    ordered.push(worker);
    for (const child of children.get(worker.workerId) ?? []) visit(child);
  };
  for (const worker of workers) if (worker.parentWorkerId === null || !ids.has(worker.parentWorkerId)) visit(worker);
  return ordered;
}

/** The text cut to 28 characters: 27 and an ellipsis. */
export function cutAction(text: string): string {
  const chars = Array.from(text);
  return chars.length > 28 ? `${chars.slice(0, 27).join("")}…` : text;
}

/** "<n>s" under a minute, "<n>m" under an hour, "<n>h" under a day, else "<n>d". */
export function ageText(ms: number): string {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  if (seconds < 60) return `${seconds}s`;
  if (seconds < 3600) return `${Math.floor(seconds / 60)}m`;
  if (seconds < 86400) return `${Math.floor(seconds / 3600)}h`;
  return `${Math.floor(seconds / 86400)}d`;
}

const HOUR_MS = 3_600_000;

/** The last three messages of the last hour. */
export function recentMessages(messages: readonly WorkerMessageEntry[], now: number): WorkerMessageEntry[] {
  return messages.filter((m) => now - m.createdAtMs < HOUR_MS).slice(-3);
}

export function childrenText(count: number): string {
  return `${count} ${count === 1 ? "child" : "children"}`;
}

export function workersText(count: number): string {
  return `${count} ${count === 1 ? "worker" : "workers"}`;
}
