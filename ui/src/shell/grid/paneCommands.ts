// What the bus events do to a hive's grid: add a pane of a kind, split, close, diff.
import type { DockviewApi } from "dockview";
import { appBus } from "../appBus";
import { defaultTitle } from "./widgetRegistry";

export function addPane(api: DockviewApi, hiveId: string, kind: string, filePath?: string): void {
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

export function splitPane(api: DockviewApi, hiveId: string, dir: "right" | "down", now = Date.now()): void {
  // Two splits inside one millisecond must still get distinct ids.
  let stamp = now;
  while (api.getPanel(`${hiveId}:terminal:split:${stamp}`)) stamp += 1;
  const active = api.activePanel;
  api.addPanel({
    id: `${hiveId}:terminal:split:${stamp}`,
    component: "terminal",
    title: "Terminal",
    params: { hiveId, paneIndex: 0 },
    ...(active ? { position: { referencePanel: active.id, direction: dir === "down" ? "below" : "right" } } : {}),
  });
}

export function openDiff(
  api: DockviewApi,
  hiveId: string,
  p: { root: string; path: string; oldPath: string | null },
): void {
  const id = `${hiveId}:diff:${p.path}`;
  const existing = api.getPanel(id);
  if (existing) {
    existing.api.setActive();
    return;
  }
  const base = p.path.split(/[/\\]/).pop() ?? p.path;
  api.addPanel({
    id,
    component: "diff",
    title: `Δ ${base}`,
    params: { hiveId, root: p.root, file: p.path, oldPath: p.oldPath ?? null, from: "head", to: "workdir" },
  });
}
