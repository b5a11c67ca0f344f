// The kinds of pane a grid can hold, each with the component that renders it.
import type { ComponentType } from "react";

export interface PaneProps {
  params: Record<string, unknown>;
}

export class WidgetRegistry {
  private readonly widgets = new Map<string, ComponentType<PaneProps>>();

  register(kind: string, component: ComponentType<PaneProps>): void {
    if (this.widgets.has(kind)) throw new Error(`widget already registered: ${kind}`);
    this.widgets.set(kind, component);
  }
  upsert(kind: string, component: ComponentType<PaneProps>): void {
    this.widgets.set(kind, component);
  }
  unregister(kind: string): boolean {
    return this.widgets.delete(kind);
  }
  get(kind: string): ComponentType<PaneProps> | undefined {
    return this.widgets.get(kind);
  }
  has(kind: string): boolean {
    return this.widgets.has(kind);
  }
  all(): Record<string, ComponentType<PaneProps>> {
    return Object.fromEntries(this.widgets);
  }
}

export const widgetRegistry = new WidgetRegistry();

/** Default titles of the kinds, in registration order; null: the pane names itself. */
export const PANE_KINDS: readonly (readonly [kind: string, title: string | null])[] = [
  ["terminal", "Terminal"],
  ["editor", "Editor"],
  ["file-tree", "Files"],
  ["source-control", "Source Control"],
  ["diff", "Diff"],
  ["search", "Search"],
  ["tasks", "Tasks"],
  ["vrask-pane", "Vrask"],
  ["topology-view", null],
  ["cost-dashboard", null],
  ["plan-view", "Plan"],
  ["memory", "Memory"],
  ["memory_graph", "Memory Graph"],
  ["drone-reviews", "Drone Reviews"],
  ["review", "Review"],
];

export function defaultTitle(kind: string): string | undefined {
  return PANE_KINDS.find(([k]) => k === kind)?.[1] ?? undefined;
}
