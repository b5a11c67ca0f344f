// The memory pane's "Graph" button: the current hive's graph pane comes to the front, or
// opens beside the active pane.
import { getHiveGridApi } from "../shell/grid/gridRegistry";
import { currentHive, useOpenHivesStore } from "../shell/hives/openHivesStore";

export function openGraphPane(): void {
  const hive = currentHive(useOpenHivesStore.getState());
  if (!hive) return;
  const api = getHiveGridApi(hive.id);
  if (!api) return;
  const id = `${hive.id}:memory_graph`;
  // The palette and the sidebar open the same kind under the grid's own id.
  const existing = api.panels.find((p) => p.id === id || p.id.startsWith(`${id}:`));
  if (existing) {
    existing.api.setActive();
    return;
  }
  const active = api.activePanel;
  api.addPanel({
    id,
    component: "memory_graph",
    title: "Memory Graph",
    params: { hiveId: hive.id, paneIndex: 0 },
    ...(active ? { position: { referencePanel: active.id, direction: "right" as const } } : {}),
  });
}
