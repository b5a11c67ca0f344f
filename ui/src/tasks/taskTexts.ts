// Texts, colours and filtering derived from tasks for the board and the drawer.
import type { Task, TaskPriority, TaskStatus } from "./schemas";

export const COLUMNS: { status: TaskStatus; title: string; description: string }[] = [
  { status: "backlog", title: "Backlog", description: "Inbox of unstarted work" },
  { status: "active", title: "Active", description: "In progress" },
  { status: "review", title: "Review", description: "Awaiting validation" },
  { status: "done", title: "Done", description: "Closed" },
];

export const PRIORITY_INFO: Record<TaskPriority, { accent: string; label: string; statusLabel: string }> = {
  low: { accent: "var(--neutral-400)", label: "Low", statusLabel: "Low priority" },
  medium: { accent: "var(--sky-400)", label: "Medium", statusLabel: "Medium priority" },
  high: { accent: "var(--yellow-400)", label: "High", statusLabel: "High priority" },
  critical: { accent: "var(--red-400)", label: "Critical", statusLabel: "Critical priority" },
};

const TAG_COLORS = [
  "var(--jade-400)", "var(--queen-300)", "var(--sky-400)", "var(--yellow-400)", "var(--red-400)", "var(--cream-200)",
  "var(--neutral-400)", "var(--purple-400)", "var(--teal-400)", "var(--rose-400)", "var(--lime-400)", "var(--indigo-400)",
];

/** djb2 with XOR over UTF-16 code units, so a tag keeps its colour everywhere. */
export function tagColor(tag: string): string {
  let h = 5381;
  for (let i = 0; i < tag.length; i++) h = ((h << 5) + h) ^ tag.charCodeAt(i);
  return TAG_COLORS[Math.abs(h | 0) % TAG_COLORS.length]!;
}

export function cardDescription(description: string): string {
  if (description.length <= 100) return description;
  return `${description.slice(0, 100).trimEnd()}…`;
}

export interface TaskFilters {
  priority: TaskPriority[];
  worker_id: string | null;
  tags: string[];
}

export const DEFAULT_FILTERS: TaskFilters = { priority: [], worker_id: null, tags: [] };

export function matchesFilters(task: Task, f: TaskFilters): boolean {
  return (
    (f.priority.length === 0 || f.priority.includes(task.priority)) &&
    (f.worker_id === null || task.assigned_worker_id === f.worker_id) &&
    f.tags.every((t) => task.tags.includes(t))
  );
}

export function hasFilters(f: TaskFilters): boolean {
  return f.priority.length > 0 || f.worker_id !== null || f.tags.length > 0;
}

/** The column a task is drawn in: an unknown status falls back to the backlog. */
export function columnOf(task: Pick<Task, "status">): TaskStatus {
  return COLUMNS.some((c) => c.status === task.status) ? task.status : "backlog";
}

/** The status bar's text for a task title: at most 40 characters, a longer one cut to 39 and "…". */
export function statusBarTitle(title: string): string {
  if (title.length <= 40) return title;
  return `${title.slice(0, 39).trimEnd()}…`;
}

/** The status bar's tooltip: "{title} — {Status title} · {priority status-bar label}". */
export function statusBarTooltip(task: Pick<Task, "title" | "status" | "priority">): string {
  const status = COLUMNS.find((c) => c.status === columnOf(task))!.title;
  return `${task.title} — ${status} · ${PRIORITY_INFO[task.priority].statusLabel}`;
}
