// The right sidebar's nine panels, in activity-bar order.

export const PANEL_IDS = [
  "explorer",
  "search",
  "source-control",
  "memory",
  "memory_graph",
  "drones",
  "plan",
  "vrask",
  "worker-output",
] as const;

export type PanelId = (typeof PANEL_IDS)[number];

export interface PanelInfo {
  id: PanelId;
  title: string;
  /** The widget kind that shows the same content as a pane, when there is one. */
  centerWidget: string | null;
}

export const PANELS: readonly PanelInfo[] = [
  { id: "explorer", title: "Explorer", centerWidget: "file-tree" },
  { id: "search", title: "Search", centerWidget: "search" },
  { id: "source-control", title: "Source Control", centerWidget: "source-control" },
  { id: "memory", title: "Memory", centerWidget: "memory" },
  { id: "memory_graph", title: "Memory Graph", centerWidget: "memory_graph" },
  { id: "drones", title: "Drones", centerWidget: null },
  { id: "plan", title: "Plan", centerWidget: null },
  { id: "vrask", title: "Vrask", centerWidget: "vrask-pane" },
  { id: "worker-output", title: "Worker Output", centerWidget: null },
];

export function isPanelId(value: unknown): value is PanelId {
  return typeof value === "string" && (PANEL_IDS as readonly string[]).includes(value);
}

export function panelInfo(id: PanelId): PanelInfo {
  return PANELS.find((p) => p.id === id) ?? PANELS[0]!;
}
