// How a repository's status is laid out in the panel: the three groups, the rows each
// shows, the badge of a change, and which two states a row's diff compares.
import type { DiffSide, GitStatus, GitStatusEntry } from "../../contracts/git";

export type GroupKind = "staged" | "changes" | "untracked";

/** Rows shown per group; the rest are counted on an overflow line. */
export const GROUP_ROW_LIMIT = 200;

/** Rows drawn with the panel before its lists have measured where they are, when its height is not known: more than a tall screen shows. */
export const FIRST_SCREEN_ROWS = 60;

export interface StatusGroupView {
  kind: GroupKind;
  title: string;
  entries: GitStatusEntry[];
  shown: GitStatusEntry[];
  hidden: number;
  /** How many of its first rows are drawn at once, before its list has measured its place (none when absent). */
  firstRows?: number;
}

const GROUPS: readonly (readonly [GroupKind, string])[] = [
  ["staged", "Staged"],
  ["changes", "Changes"],
  ["untracked", "Untracked"],
];

/**
 * The groups that have entries, in panel order. The first screen of rows is shared out
 * down the groups, so the rows the panel opens on are drawn with it and those below are not.
 */
export function statusGroups(status: GitStatus, screenRows = FIRST_SCREEN_ROWS): StatusGroupView[] {
  let screen = screenRows;
  return GROUPS.filter(([kind]) => status[kind].length > 0).map(([kind, title]) => {
    const entries = status[kind];
    const shown = entries.slice(0, GROUP_ROW_LIMIT);
    const firstRows = Math.min(shown.length, screen);
    screen -= firstRows;
    return { kind, title, entries, shown, hidden: Math.max(0, entries.length - GROUP_ROW_LIMIT), firstRows };
  });
}

export const BADGES: Record<GitStatusEntry["status"], { letter: string; className: string }> = {
  modified: { letter: "M", className: "sc-badge--modified" },
  added: { letter: "A", className: "sc-badge--added" },
  deleted: { letter: "D", className: "sc-badge--deleted" },
  renamed: { letter: "R", className: "sc-badge--renamed" },
  typechange: { letter: "T", className: "sc-badge--typechange" },
  untracked: { letter: "U", className: "sc-badge--untracked" },
  conflicted: { letter: "!", className: "sc-badge--conflicted" },
};

/** The folder part (with its trailing "/", or "") and the file name of a path. */
export function splitPath(path: string): { folder: string; name: string } {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return cut < 0 ? { folder: "", name: path } : { folder: path.slice(0, cut + 1), name: path.slice(cut + 1) };
}

/** What a screen reader says of a row. */
export function rowLabel(entry: GitStatusEntry): string {
  return entry.status === "renamed" && entry.old_path
    ? `${entry.old_path} → ${entry.path}, renamed, click to open diff`
    : `${entry.path}, ${entry.status}, click to open diff`;
}

/**
 * The states a row's diff compares. A staged row shows what the index holds over HEAD (its
 * hunks can be unstaged); a changed row shows what the work folder holds over the index
 * (its hunks can be staged or discarded), so a file that is partly staged shows each part
 * where it can be acted on.
 */
export function diffSidesOf(kind: GroupKind): { from: DiffSide; to: DiffSide } {
  switch (kind) {
    case "staged":
      return { from: "head", to: "index" };
    case "changes":
      return { from: "index", to: "workdir" };
    case "untracked":
      return { from: "head", to: "workdir" };
  }
}

/** The paths "Stage all" takes: the changed files, then the untracked ones. */
export const stageAllPaths = (status: GitStatus): string[] => [...status.changes, ...status.untracked].map((e) => e.path);
export const unstageAllPaths = (status: GitStatus): string[] => status.staged.map((e) => e.path);
