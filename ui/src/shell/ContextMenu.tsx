// A right-click menu: a list of actions at the pointer, kept inside the window, closed by
// Escape, a click elsewhere, a resize or leaving the window; arrow keys move between items.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { cn } from "./cn";
import { displayShortcut } from "./commands/shortcutDisplay";
import { detectMac } from "./keybindings/chords";

export interface MenuItem {
  label: string;
  shortcut?: string;
  danger?: boolean;
  disabled?: boolean;
  run: () => void;
}

export type MenuRow = MenuItem | "separator";

export function ContextMenu({
  x,
  y,
  rows,
  label,
  testId,
  onClose,
}: {
  x: number;
  y: number;
  rows: readonly MenuRow[];
  label: string;
  testId?: string;
  onClose: () => void;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const [at, setAt] = useState({ x, y });
  const isMac = useMemo(() => detectMac(), []);
  const items = () => [...(ref.current?.querySelectorAll<HTMLElement>('[role="menuitem"]:not(:disabled)') ?? [])];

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
      aria-label={label}
      data-testid={testId}
      className="fixed z-[80] min-w-52 rounded-md border border-neutral-700 bg-neutral-900 py-1 text-sm text-neutral-200 shadow-xl"
      style={{ left: at.x, top: at.y }}
      onKeyDown={move}
      onContextMenu={(e) => {
        // The menu lives in its opener's React tree: a right-click on it must not reopen it.
        e.preventDefault();
        e.stopPropagation();
      }}
    >
      {rows.map((row, i) =>
        row === "separator" ? (
          <div key={`sep-${i}`} role="separator" className="my-1 h-px bg-neutral-800" />
        ) : (
          <button
            key={row.label}
            type="button"
            role="menuitem"
            tabIndex={-1}
            disabled={row.disabled}
            data-danger={row.danger ? "true" : undefined}
            className={cn(
              "flex w-full items-center gap-6 px-3 py-1.5 text-left outline-none hover:bg-neutral-800 focus:bg-neutral-800 disabled:cursor-default disabled:text-neutral-600 disabled:hover:bg-transparent",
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
