// Bringing back a hive's grid from its stored layout, or the four-terminal default.
import { StoredGridLayoutSchema, type StoredGridLayout } from "../../contracts/paneGrid";

/** What restoring needs of a grid (dockview's api has these). */
export interface RestorableGrid {
  fromJSON(layout: never): void;
  clear(): void;
  addPanel(options: {
    id: string;
    component: string;
    title?: string;
    params?: Record<string, unknown>;
    position?: { referencePanel: string; direction: "right" | "below" };
  }): unknown;
}

/** The grid library's own serialized form: `grid` with its root and size, `panels` by id. */
export function isStoredLayout(value: unknown): value is StoredGridLayout {
  return StoredGridLayoutSchema.safeParse(value).success;
}

export function applyDefaultLayout(grid: RestorableGrid, hiveId: string): void {
  const pane = (i: number, position?: { referencePanel: string; direction: "right" | "below" }) =>
    grid.addPanel({
      id: `${hiveId}:terminal:${i}`,
      component: "terminal",
      title: `Terminal ${i + 1}`,
      params: { hiveId, paneIndex: i },
      ...(position ? { position } : {}),
    });
  pane(0);
  pane(1, { referencePanel: `${hiveId}:terminal:0`, direction: "right" });
  pane(2, { referencePanel: `${hiveId}:terminal:0`, direction: "below" });
  pane(3, { referencePanel: `${hiveId}:terminal:1`, direction: "below" });
}

export function restoreLayout(grid: RestorableGrid, hiveId: string, layoutJson: string | null): void {
  let parsed: unknown;
  try {
    parsed = layoutJson ? JSON.parse(layoutJson) : undefined;
  } catch {
    parsed = undefined;
  }
  if (isStoredLayout(parsed)) {
    try {
      grid.fromJSON(parsed as never);
      return;
    } catch (error) {
      console.warn("[dockview] stored layout rejected by fromJSON, applying preset", error);
      grid.clear();
    }
  }
  applyDefaultLayout(grid, hiveId);
}
