// The pane kinds the grid knows. Until an area brings its own pane, its kind shows a
// labelled placeholder, so stored layouts naming it still restore.
import { PANE_KINDS, widgetRegistry, type PaneProps } from "./widgetRegistry";

function placeholder(label: string) {
  return function PlaceholderPane(_: PaneProps) {
    return (
      <section aria-label={label} className="flex h-full w-full items-center justify-center bg-neutral-950/55 text-sm text-neutral-500">
        {label}
      </section>
    );
  };
}

const PLACEHOLDER_TEXT: Record<string, string> = {
  "plan-view": "Plan View (sprint 7)",
  "drone-reviews": "Drone Reviews (sprint 9)",
};

export function registerBuiltinWidgets(): void {
  for (const [kind, title] of PANE_KINDS) {
    if (!widgetRegistry.has(kind)) widgetRegistry.register(kind, placeholder(PLACEHOLDER_TEXT[kind] ?? title ?? kind));
  }
}
