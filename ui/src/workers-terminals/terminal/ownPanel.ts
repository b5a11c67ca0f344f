// The grid panel a pane lives in, found through its hive's grid. The grid hands a pane
// only its parameters, which are the panel's own parameter object.
import { gridRegistry } from "../../shell/grid/gridRegistry";

interface PanelLike {
  id: string;
  params?: Record<string, unknown>;
  api: { close(): void };
}

export function findOwnPanel(hiveId: string, params: Record<string, unknown>): PanelLike | undefined {
  const grid = gridRegistry.get(hiveId);
  if (!grid) return undefined;
  const panels = grid.panels as unknown as PanelLike[];
  const slotId = params.slotId;
  return (
    panels.find((p) => p.params === params) ??
    (typeof slotId === "string" ? panels.find((p) => p.params?.slotId === slotId) : undefined)
  );
}
