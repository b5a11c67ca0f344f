// What the bus events do to a hive's grid: add a pane of a kind, split, close, diff.
import type { DockviewApi } from "dockview";
import { appBus } from "../appBus";
import { defaultTitle } from "./widgetRegistry";

/** An id of the form "<hive>:terminal:<what>:<time>" that no pane of the grid has yet. */
function freshTerminalId(api: DockviewApi, hiveId: string, what: "split" | "new", now: number): string {
  // Two panes made inside one millisecond must still get distinct ids.
  let stamp = now;
  while (api.getPanel(`${hiveId}:terminal:${what}:${stamp}`)) stamp += 1;
  return `${hiveId}:terminal:${what}:${stamp}`;
}

// A terminal opened by the user (a split, "New terminal") is a plain shell: it has no pane
// index, so it stands for no worker slot and never starts a worker's agent.
const plainTerminal = (hiveId: string) => ({ component: "terminal", title: "Terminal", params: { hiveId } });

export function addPane(api: DockviewApi, hiveId: string, kind: string, filePath?: string, now = Date.now()): void {
  // Every "New terminal" opens one more; the other kinds have one pane each.
  if (kind === "terminal") {
    api.addPanel({ id: freshTerminalId(api, hiveId, "new", now), ...plainTerminal(hiveId) });
    return;
  }
  const id = `${hiveId}:${kind}:0`;
  const existing = api.getPanel(id);
  if (existing) {
    existing.api.setActive();
    if (kind === "editor" && filePath) appBus.emit("editor.openFile", { filePath, paneId: id });
    return;
  }
  const params: Record<string, unknown> = { hiveId, paneIndex: 0 };
  if (kind === "editor" && filePath) params.filePath = filePath;
  const title = defaultTitle(kind);
  api.addPanel({ id, component: kind, params, ...(title ? { title } : {}) });
}

/** A plain shell started in `cwd`, a folder inside the hive (the file tree's "Open in Terminal"). */
export function openTerminalAt(api: DockviewApi, hiveId: string, cwd: string, now = Date.now()): void {
  const base = plainTerminal(hiveId);
  api.addPanel({ id: freshTerminalId(api, hiveId, "new", now), ...base, params: { ...base.params, workingDir: cwd } });
}

export function splitPane(api: DockviewApi, hiveId: string, dir: "right" | "down", now = Date.now()): void {
  const active = api.activePanel;
  api.addPanel({
    id: freshTerminalId(api, hiveId, "split", now),
    ...plainTerminal(hiveId),
    ...(active ? { position: { referencePanel: active.id, direction: dir === "down" ? "below" : "right" } } : {}),
  });
}

/** The pane of one file's diff between two states; HEAD against the work folder unless asked otherwise. */
export function openDiff(
  api: DockviewApi,
  hiveId: string,
  p: { root: string; path: string; oldPath: string | null; from?: string; to?: string },
): void {
  const from = p.from ?? "head";
  const to = p.to ?? "workdir";
  // A file both staged and changed has two diffs, each with its own pane.
  const sides = from === "head" && to === "workdir" ? "" : `:${from}->${to}`;
  const id = `${hiveId}:diff:${p.path}${sides}`;
  const existing = api.getPanel(id);
  if (existing) {
    existing.api.setActive();
    return;
  }
  const base = p.path.split(/[/\\]/).pop() ?? p.path;
  // Diffs gather as tabs of one group, beside the source-control pane, which stays in view.
  const diffs = api.panels.find((panel) => panel.id.startsWith(`${hiveId}:diff:`));
  const changes = api.getPanel(`${hiveId}:source-control:0`);
  const position = diffs
    ? { referencePanel: diffs.id, direction: "within" as const }
    : changes
      ? { referencePanel: changes.id, direction: "right" as const }
      : undefined;
  api.addPanel({
    id,
    ...(position ? { position } : {}),
    component: "diff",
    title: from === "head" && to === "index" ? `Δ ${base} (staged)` : `Δ ${base}`,
    params: { hiveId, root: p.root, file: p.path, oldPath: p.oldPath ?? null, from, to },
  });
}
