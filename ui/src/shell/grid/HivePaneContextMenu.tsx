// The right-click menu of the pane area: add a worker, split, focus or close a pane.
import { useMemo, useState, type ReactNode } from "react";
import { requestAddWorker } from "../../workers-terminals/addWorker/addWorkerStore";
import { appBus } from "../appBus";
import { ContextMenu, type MenuRow } from "../ContextMenu";

export const PANE_MENU: readonly MenuRow[] = [
  { label: "Add CLI Worker…", shortcut: "⌘⇧N", run: () => void requestAddWorker() },
  "separator",
  { label: "Split right", shortcut: "⌘\\", run: () => appBus.emit("dockview.split", { dir: "right" }) },
  { label: "Split down", shortcut: "⌘⇧\\", run: () => appBus.emit("dockview.split", { dir: "down" }) },
  { label: "Set as active", run: () => appBus.emit("dockview.set-active") },
  "separator",
  { label: "Close pane", shortcut: "⌘W", danger: true, run: () => appBus.emit("dockview.close-active") },
];

/** Wraps the pane area without adding a box of its own to the layout. */
export function HivePaneContextMenu({ children }: { children: ReactNode }) {
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  const close = useMemo(() => () => setAt(null), []);
  return (
    <div
      className="contents"
      data-testid="hive-pane-area"
      onContextMenu={(event) => {
        event.preventDefault();
        setAt({ x: event.clientX, y: event.clientY });
      }}
    >
      {children}
      {at && (
        <ContextMenu
          key={`${at.x},${at.y}`}
          x={at.x}
          y={at.y}
          rows={PANE_MENU}
          label="Pane actions"
          testId="hive-pane-context-menu"
          onClose={close}
        />
      )}
    </div>
  );
}
