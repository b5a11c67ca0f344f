// The right-click menu of the pane area: add a worker, split, focus or close a pane.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { requestAddWorker } from "../../workers-terminals/addWorker/addWorkerStore";
import { appBus } from "../appBus";
import { cn } from "../cn";
import { displayShortcut } from "../commands/shortcutDisplay";
import { detectMac } from "../keybindings/chords";

interface MenuItem {
  label: string;
  shortcut?: string;
  danger?: boolean;
  run: () => void;
}

type MenuRow = MenuItem | "separator";

export const PANE_MENU: readonly MenuRow[] = [
  { label: "Add CLI Worker…", shortcut: "⌘⇧N", run: () => void requestAddWorker() },
  "separator",
  { label: "Split right", shortcut: "⌘\\", run: () => appBus.emit("dockview.split", { dir: "right" }) },
  { label: "Split down", shortcut: "⌘⇧\\", run: () => appBus.emit("dockview.split", { dir: "down" }) },
  { label: "Set as active", run: () => appBus.emit("dockview.set-active") },
  "separator",
  { label: "Close pane", shortcut: "⌘W", danger: true, run: () => appBus.emit("dockview.close-active") },
];

function Menu({ x, y, onClose }: { x: number; y: number; onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const [at, setAt] = useState({ x, y });
  const isMac = useMemo(() => detectMac(), []);
  const items = () => [...(ref.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];

  // Kept inside the window when opened near its right or bottom edge.
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const { width, height } = el.getBoundingClientRect();
    setAt({ x: Math.max(0, Math.min(x, window.innerWidth - width - 4)), y: Math.max(0, Math.min(y, window.innerHeight - height - 4)) });
    items()[0]?.focus();
  }, [x, y]);

  useEffect(() => {
    const away = (event: Event) => {
      if (!ref.current?.contains(event.target as Node)) onClose();
    };
    const keys = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.stopPropagation();
        onClose();
      }
    };
    window.addEventListener("pointerdown", away, true);
    window.addEventListener("keydown", keys, true);
    window.addEventListener("blur", onClose);
    window.addEventListener("resize", onClose);
    return () => {
      window.removeEventListener("pointerdown", away, true);
      window.removeEventListener("keydown", keys, true);
      window.removeEventListener("blur", onClose);
      window.removeEventListener("resize", onClose);
    };
  }, [onClose]);

  const move = (event: React.KeyboardEvent) => {
    const list = items();
    const now = list.indexOf(document.activeElement as HTMLElement);
    const next: Record<string, number> = { ArrowDown: now + 1, ArrowUp: now - 1, Home: 0, End: list.length - 1 };
    if (!(event.key in next)) return;
    event.preventDefault();
    list[(next[event.key]! + list.length) % list.length]?.focus();
  };

  return createPortal(
    <div
      ref={ref}
      role="menu"
      aria-label="Pane actions"
      data-testid="hive-pane-context-menu"
      className="fixed z-[80] min-w-52 rounded-md border border-neutral-700 bg-neutral-900 py-1 text-sm text-neutral-200 shadow-xl"
      style={{ left: at.x, top: at.y }}
      onKeyDown={move}
      onContextMenu={(e) => {
        // The menu lives in the pane area's React tree: a right-click on it must not reopen it.
        e.preventDefault();
        e.stopPropagation();
      }}
    >
      {PANE_MENU.map((row, i) =>
        row === "separator" ? (
          <div key={`sep-${i}`} role="separator" className="my-1 h-px bg-neutral-800" />
        ) : (
          <button
            key={row.label}
            type="button"
            role="menuitem"
            tabIndex={-1}
            data-danger={row.danger ? "true" : undefined}
            className={cn(
              "flex w-full items-center gap-6 px-3 py-1.5 text-left outline-none hover:bg-neutral-800 focus:bg-neutral-800",
              row.danger && "text-red-400",
            )}
            onClick={() => {
              onClose();
              row.run();
            }}
          >
            <span className="flex-1">{row.label}</span>
            {row.shortcut && <span className="text-xs text-neutral-500">{displayShortcut(row.shortcut, isMac)}</span>}
          </button>
        ),
      )}
    </div>,
    document.body,
  );
}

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
      {at && <Menu key={`${at.x},${at.y}`} x={at.x} y={at.y} onClose={close} />}
    </div>
  );
}
