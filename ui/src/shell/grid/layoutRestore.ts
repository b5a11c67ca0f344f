// Bringing back a hive's grid: its stored layout, the layout tree a launch stored, or the
// four-terminal default.
import { LayoutTreeSchema } from "../../contracts/layoutTree";
import { StoredGridLayoutSchema, type StoredGridLayout } from "../../contracts/paneGrid";
import { gridFromLayoutTree } from "./layoutTreeGrid";

/** What restoring needs of a grid (dockview's api has these). */
export interface RestorableGrid {
  readonly width?: number;
  readonly height?: number;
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

/**
 * A split pane is a plain shell. Layouts saved before that gave split panes the pane index 0,
 * which made each of them start the hive's first worker again at every launch.
 */
function withoutSplitSlots(layout: StoredGridLayout): StoredGridLayout {
  const panels = Object.fromEntries(
    Object.entries(layout.panels).map(([id, panel]) => {
      if (!isSplitPaneId(id) || typeof panel !== "object" || panel === null) return [id, panel];
      const { params, ...rest } = panel as { params?: Record<string, unknown> };
      if (!params || !("paneIndex" in params)) return [id, panel];
      const { paneIndex: _, ...plain } = params;
      return [id, { ...rest, params: plain }];
    }),
  );
  return { ...layout, panels };
}

export const isSplitPaneId = (id: string) => /:terminal:split:\d+$/.test(id);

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
  const tree = LayoutTreeSchema.safeParse(parsed);
  const layout = isStoredLayout(parsed)
    ? withoutSplitSlots(parsed)
    : tree.success
      ? gridFromLayoutTree(tree.data, hiveId, { width: grid.width ?? 0, height: grid.height ?? 0 })
      : null;
  if (layout) {
    try {
      grid.fromJSON(layout as never);
      return;
    } catch (error) {
      console.warn("[dockview] stored layout rejected by fromJSON, applying preset", error);
      grid.clear();
    }
  }
  applyDefaultLayout(grid, hiveId);
}
