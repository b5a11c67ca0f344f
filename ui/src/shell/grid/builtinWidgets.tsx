// The pane kinds the grid knows. Until an area brings its own pane, its kind shows a
// labelled placeholder, so stored layouts naming it still restore.
import { TerminalPaneWidget } from "../../workers-terminals/terminal/terminalWidget";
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

const BUILT_IN: Record<string, (props: PaneProps) => JSX.Element> = {
  terminal: TerminalPaneWidget,
};

export function registerBuiltinWidgets(): void {
  for (const [kind, title] of PANE_KINDS) {
    if (widgetRegistry.has(kind)) continue;
    widgetRegistry.register(kind, BUILT_IN[kind] ?? placeholder(PLACEHOLDER_TEXT[kind] ?? title ?? kind));
  }
}
