// The symbol navigator: the outline of the editor's file, filtered as the user types,
// Enter jumps to the symbol.
import { Braces, FileSearch, Hash, Heading1, Layers, Variable, type LucideIcon } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { create } from "zustand";
import type { OutlineItem } from "../../contracts/codeNav";
import { openFileInEditor } from "../../editor-files/openFile";
import { useToast } from "../../shell/toast/Toaster";
import { cursorOfParserPosition } from "./editorContext";
import { registerNavigationNotices } from "./gotoDefinition";
import { JumpDialog, useFocusReturn, useRowSelection, useSelectedInView } from "./jumpList";
import { useOutline } from "./useOutline";
import "./quickOpen.css";

export const SYMBOL_ROW_LIMIT = 200;

interface SymbolNavigatorState {
  isOpen: boolean;
  filePath: string | null;
  open(filePath: string | null): void;
  close(): void;
}

export const useSymbolNavigatorStore = create<SymbolNavigatorState>()((set) => ({
  isOpen: false,
  filePath: null,
  open: (filePath) => set({ isOpen: true, filePath }),
  close: () => set({ isOpen: false }),
}));

const KIND_ICONS: Partial<Record<OutlineItem["kind"], LucideIcon>> = {
  class: Layers, struct: Layers, interface: Layers, enum: Layers,
  function: FileSearch, method: FileSearch,
  constant: Variable, variable: Variable, field: Variable,
  heading: Heading1,
  module: Braces, export: Braces, type: Braces,
};

/** The items whose name holds the filter in any case, in outline order, at most 200. */
export function symbolRows(items: readonly OutlineItem[], filter: string): OutlineItem[] {
  const needle = filter.trim().toLowerCase();
  const kept = needle === "" ? items : items.filter((item) => item.name.toLowerCase().includes(needle));
  return kept.slice(0, SYMBOL_ROW_LIMIT);
}

const rowId = (item: OutlineItem) => `sn-${item.line}-${item.column}`;

export function SymbolNavigator() {
  const { isOpen, filePath, close } = useSymbolNavigatorStore();
  const { outline, loading, error } = useOutline(isOpen ? filePath : null);
  const [filter, setFilter] = useState("");
  useFocusReturn(isOpen);

  useEffect(() => {
    if (isOpen) setFilter("");
  }, [isOpen]);

  const rows = useMemo(() => (outline ? symbolRows(outline.items, filter) : []), [outline, filter]);
  const jump = (item: OutlineItem) => {
    if (filePath === null) return;
    openFileInEditor(filePath, cursorOfParserPosition(filePath, item.line, item.column));
    close();
  };
  const { selected, setSelected, onKeyDown } = useRowSelection(rows.length, (i) => jump(rows[i]!));
  const selectedId = rows[selected] ? rowId(rows[selected]!) : undefined;
  useSelectedInView("symbol-navigator-list", selectedId);

  const waiting = loading && outline === null;
  const placeholder = filePath === null ? "Focus an editor pane to list symbols" : waiting ? "Parsing symbols…" : "Filter symbols in current file…";
  let empty: string | null = null;
  if (rows.length === 0) {
    if (filePath === null) empty = "Focus an editor pane and reopen to list symbols.";
    else if (waiting) empty = "Parsing…";
    else if (outline && outline.items.length === 0) empty = outline.language === "plain" ? "Outline not yet supported for this language." : "No symbols found in this file.";
    else if (outline && filter.trim() !== "") empty = `No symbols match "${filter.trim()}".`;
    else empty = "No symbols.";
  }

  return (
    <JumpDialog
      open={isOpen}
      onClose={close}
      title="Symbol Navigator"
      description="Type to filter symbols in the current editor file. Arrow keys navigate, Enter jumps to the symbol, Escape closes."
      testId="symbol-navigator"
      icon={FileSearch}
      listId="symbol-navigator-list"
      selectedId={selectedId}
      inputLabel="Filter symbols"
      placeholder={placeholder}
      value={filter}
      onInput={(value) => {
        setFilter(value);
        setSelected(0);
      }}
      onKeyDown={onKeyDown}
      beside={loading && <span className="quick-open__progress">Parsing…</span>}
      hint={
        <>
          <span>↑↓ navigate · Enter jump · Esc close</span>
          {outline && <span>{`${outline.language} · ${outline.items.length}`}</span>}
        </>
      }
    >
      {error !== null ? (
        <p className="quick-open__empty" role="alert">
          Failed to parse: {error}
        </p>
      ) : empty !== null ? (
        <p className="quick-open__empty">{empty}</p>
      ) : (
        <ul id="symbol-navigator-list" role="listbox" aria-label="Symbols" className="quick-open__list">
          {rows.map((item, i) => {
            const Icon = KIND_ICONS[item.kind] ?? Hash;
            return (
              <li
                key={rowId(item)}
                id={rowId(item)}
                role="option"
                aria-selected={i === selected}
                className="quick-open__item"
                onMouseMove={() => setSelected(i)}
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => jump(item)}
              >
                <Icon aria-hidden className="quick-open__item-icon" />
                <span className="quick-open__item-body">
                  <span className="quick-open__primary">{item.name}</span>
                  <span className="quick-open__secondary">
                    {item.kind} · line {item.line}
                  </span>
                </span>
                <span className="quick-open__meta">
                  <span className="quick-open__badge">{item.kind}</span>
                </span>
              </li>
            );
          })}
        </ul>
      )}
    </JumpDialog>
  );
}

/** Mounted by the main screen: the navigator, and the toasts that show navigation notices. */
export function SymbolNavigatorHost() {
  const { toast } = useToast();
  useEffect(() => registerNavigationNotices((notice) => toast(notice)), [toast]);
  return <SymbolNavigator />;
}
