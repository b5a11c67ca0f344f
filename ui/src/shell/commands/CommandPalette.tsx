// The command palette: type to find a command by its label, Enter to run it.
import * as Dialog from "@radix-ui/react-dialog";
import { useEffect, useMemo, useRef, useState } from "react";
import { detectMac } from "../keybindings/chords";
import { usePaletteStore } from "../paletteStore";
import { useCommandRegistry } from "./commandRegistry";
import { paletteRows, pushRecent, readRecent, writeRecent } from "./paletteRows";
import { displayShortcut } from "./shortcutDisplay";

export function CommandPalette() {
  const open = usePaletteStore((s) => s.open);
  const setOpen = usePaletteStore((s) => s.setOpen);
  const commands = useCommandRegistry((s) => s.commands);
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState(0);
  const [failure, setFailure] = useState<string | null>(null);
  const [recent, setRecent] = useState<string[]>(() => readRecent());
  const isMac = useMemo(() => detectMac(), []);
  const returnFocus = useRef<Element | null>(null);

  useEffect(() => {
    if (!open) return;
    returnFocus.current = document.activeElement;
    setQuery("");
    setSelected(0);
    setFailure(null);
    setRecent(readRecent());
  }, [open]);

  const rows = useMemo(() => paletteRows([...commands.values()], query, recent), [commands, query, recent]);
  const current = Math.min(selected, Math.max(rows.length - 1, 0));

  // The focus goes back where it was, unless the command that just ran moved it on,
  // e.g. into a dialog it opened.
  const close = () => {
    setOpen(false);
    const el = returnFocus.current;
    if (!(el instanceof HTMLElement)) return;
    requestAnimationFrame(() => {
      const active = document.activeElement;
      if (el.isConnected && (active === null || active === document.body)) el.focus();
    });
  };

  const runRow = async (id: string) => {
    const next = pushRecent(recent, id);
    setRecent(next);
    writeRecent(next);
    try {
      await useCommandRegistry.getState().runCommand(id);
      close();
    } catch (error) {
      setFailure(error instanceof Error ? error.message : "Command failed");
    }
  };

  const onKeyDown = (e: React.KeyboardEvent) => {
    const last = rows.length - 1;
    const moves: Record<string, () => number> = {
      ArrowDown: () => Math.min(current + 1, Math.max(last, 0)),
      ArrowUp: () => Math.max(current - 1, 0),
      Home: () => 0,
      End: () => Math.max(last, 0),
    };
    if (moves[e.key]) {
      e.preventDefault();
      setSelected(moves[e.key]!());
    } else if (e.key === "Enter") {
      e.preventDefault();
      const row = rows[current];
      if (row) void runRow(row.id);
    }
  };

  return (
    <Dialog.Root open={open} onOpenChange={(o) => (o ? setOpen(true) : close())}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content
          className="fixed left-1/2 top-24 z-50 w-[560px] -translate-x-1/2 rounded-lg border border-neutral-700 bg-neutral-900 p-2 text-neutral-200 shadow-xl"
          aria-describedby={undefined}
          data-testid="command-palette"
          onCloseAutoFocus={(e) => e.preventDefault()}
        >
          <Dialog.Title className="sr-only">Command palette</Dialog.Title>
          <input
            autoFocus
            className="w-full rounded bg-neutral-800 px-3 py-2 text-sm outline-none"
            placeholder="Type a command…"
            value={query}
            role="combobox"
            aria-expanded
            aria-controls="command-palette-list"
            aria-activedescendant={rows[current] ? `cmd-${rows[current]!.id}` : undefined}
            onChange={(e) => {
              setQuery(e.target.value);
              setSelected(0);
            }}
            onKeyDown={onKeyDown}
          />
          <ul id="command-palette-list" role="listbox" aria-label="Commands" className="mt-2 max-h-96 overflow-auto">
            {rows.map((c, i) => (
              <li
                key={c.id}
                id={`cmd-${c.id}`}
                role="option"
                aria-selected={i === current}
                className={`flex cursor-pointer items-center justify-between rounded px-3 py-1.5 text-sm ${i === current ? "bg-neutral-700" : ""}`}
                onMouseMove={() => setSelected(i)}
                onClick={() => void runRow(c.id)}
              >
                <span>{c.label}</span>
                <span className="text-xs text-neutral-500">
                  {c.category}
                  {c.shortcut ? ` · ${displayShortcut(c.shortcut, isMac)}` : ""}
                </span>
              </li>
            ))}
          </ul>
          {rows.length === 0 && query !== "" && (
            <p className="px-3 py-2 text-sm text-neutral-500">No commands match “{query}”.</p>
          )}
          {failure && (
            <p role="alert" className="px-3 py-2 text-sm text-red-400">
              {failure}
            </p>
          )}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
