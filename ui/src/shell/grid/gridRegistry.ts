// Each open hive's live grid by hive id, for areas that add panes to a hive's grid.
import type { DockviewApi } from "dockview";

export const gridRegistry = new Map<string, DockviewApi>();

export function registerHiveGridApi(hiveId: string, api: DockviewApi): void {
  gridRegistry.set(hiveId, api);
}

/**
 * Forgets the hive's grid. Given the grid that is going away, it leaves a newer grid of
 * the same hive registered (a host remounted before the old one's clean-up ran).
 */
export function unregisterHiveGridApi(hiveId: string, api?: DockviewApi): void {
  if (api === undefined || gridRegistry.get(hiveId) === api) gridRegistry.delete(hiveId);
}

export function getHiveGridApi(hiveId: string): DockviewApi | null {
  return gridRegistry.get(hiveId) ?? null;
}
