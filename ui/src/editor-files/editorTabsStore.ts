// The tabs of every editor pane: the files in tab order, the active one and the recently
// closed ones. Each change is written to the database, so the tabs come back after a
// restart.
import { create } from "zustand";
import { immer } from "zustand/middleware/immer";
import type { EditorTab } from "../contracts/editor";
import { editorStateApi } from "./editorStateApi";

export const RECENTLY_CLOSED_LIMIT = 10;

export interface PaneTabs {
  tabs: string[];
  active: string | null;
  /** Oldest first. */
  recentlyClosed: string[];
}

interface EditorTabsState {
  byPane: Record<string, PaneTabs>;
  hydrated: boolean;
  hydrate(rows: EditorTab[]): void;
  open(pane: string, file: string): void;
  close(pane: string, file: string): void;
  closeOthers(pane: string, file: string): void;
  closeToRight(pane: string, file: string): void;
  closeAll(pane: string): void;
  setActive(pane: string, file: string): void;
  reorder(pane: string, from: number, to: number): void;
  popRecentlyClosed(pane: string): string | null;
}

const emptyPane = (): PaneTabs => ({ tabs: [], active: null, recentlyClosed: [] });

function remember(pane: PaneTabs, files: string[]) {
  pane.recentlyClosed.push(...files);
  if (pane.recentlyClosed.length > RECENTLY_CLOSED_LIMIT) pane.recentlyClosed.splice(0, pane.recentlyClosed.length - RECENTLY_CLOSED_LIMIT);
}

/** Writes the pane's tabs; the store's state stays whatever the database answers. */
function store(paneId: string, pane: PaneTabs | undefined) {
  const tabs = (pane?.tabs ?? []).map((file_path, tab_order) => ({ file_path, tab_order, is_active: file_path === pane?.active }));
  void editorStateApi.replacePaneTabs(paneId, tabs).catch((error) => console.error("[editor-tabs] storing tabs failed", error));
}

export const useEditorTabsStore = create<EditorTabsState>()(
  immer((set, get) => {
    /** Applies `change` to the pane's record (made when missing) and stores the result. */
    const change = (paneId: string, apply: (pane: PaneTabs) => void) => {
      set((s) => {
        apply((s.byPane[paneId] ??= emptyPane()));
      });
      store(paneId, get().byPane[paneId]);
    };

    return {
      byPane: {},
      hydrated: false,
      hydrate(rows) {
        set((s) => {
          // A pane that changed before the stored tabs arrived keeps its newer tabs (and
          // has stored them already).
          const changed = new Set(Object.keys(s.byPane));
          for (const row of rows) {
            if (changed.has(row.pane_id)) continue;
            const pane = (s.byPane[row.pane_id] ??= emptyPane());
            if (pane.tabs.includes(row.file_path)) continue;
            pane.tabs.push(row.file_path);
            if (row.is_active) pane.active = row.file_path;
          }
          for (const pane of Object.values(s.byPane)) pane.active ??= pane.tabs[0] ?? null;
          s.hydrated = true;
        });
      },
      open: (paneId, file) =>
        change(paneId, (pane) => {
          if (!pane.tabs.includes(file)) pane.tabs.push(file);
          pane.active = file;
        }),
      close: (paneId, file) =>
        change(paneId, (pane) => {
          const at = pane.tabs.indexOf(file);
          if (at < 0) return;
          pane.tabs.splice(at, 1);
          remember(pane, [file]);
          if (pane.active === file) pane.active = pane.tabs[at] ?? pane.tabs[pane.tabs.length - 1] ?? null;
        }),
      closeOthers: (paneId, file) =>
        change(paneId, (pane) => {
          if (!pane.tabs.includes(file)) return;
          remember(pane, pane.tabs.filter((t) => t !== file));
          pane.tabs = [file];
          pane.active = file;
        }),
      closeToRight: (paneId, file) =>
        change(paneId, (pane) => {
          const at = pane.tabs.indexOf(file);
          if (at < 0) return;
          const closed = pane.tabs.splice(at + 1);
          remember(pane, closed);
          if (pane.active !== null && closed.includes(pane.active)) pane.active = file;
        }),
      closeAll: (paneId) =>
        change(paneId, (pane) => {
          remember(pane, pane.tabs);
          pane.tabs = [];
          pane.active = null;
        }),
      setActive: (paneId, file) =>
        change(paneId, (pane) => {
          if (pane.tabs.includes(file)) pane.active = file;
        }),
      reorder: (paneId, from, to) =>
        change(paneId, (pane) => {
          if (from === to || from < 0 || to < 0 || from >= pane.tabs.length || to >= pane.tabs.length) return;
          const [moved] = pane.tabs.splice(from, 1);
          pane.tabs.splice(to, 0, moved!);
        }),
      popRecentlyClosed(paneId) {
        const pane = get().byPane[paneId];
        if (!pane) return null;
        let found: string | null = null;
        let taken = 0;
        for (let i = pane.recentlyClosed.length - 1; i >= 0; i--) {
          taken += 1;
          if (!pane.tabs.includes(pane.recentlyClosed[i]!)) {
            found = pane.recentlyClosed[i]!;
            break;
          }
        }
        if (found === null) return null;
        const file = found;
        change(paneId, (p) => {
          p.recentlyClosed.splice(p.recentlyClosed.length - taken, taken);
          p.tabs.push(file);
          p.active = file;
        });
        return file;
      },
    };
  }),
);
