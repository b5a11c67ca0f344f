// Quick open's state: whether the dialog is open, each hive's index of file paths, and
// each hive's recently opened files (newest first). The index and the recents of every
// hive are kept for the whole session; switching hives only rebuilds the new one's index.
import { create } from "zustand";
import { baseName } from "../../editor-files/treePaths";

export const RECENT_FILES_LIMIT = 50;

interface OpenOptions {
  initialQuery?: string;
  by?: string;
}

interface QuickOpenState {
  isOpen: boolean;
  initialQuery: string;
  lastTriggeredBy: string | null;
  open(options?: OpenOptions): void;
  close(): void;
  toggle(options?: OpenOptions): void;
}

export const useQuickOpenStore = create<QuickOpenState>()((set, get) => ({
  isOpen: false,
  initialQuery: "",
  lastTriggeredBy: null,
  open: (options = {}) => set({ isOpen: true, initialQuery: options.initialQuery ?? "", lastTriggeredBy: options.by ?? "programmatic" }),
  close: () => set({ isOpen: false, initialQuery: "" }),
  toggle: (options) => (get().isOpen ? get().close() : get().open(options)),
}));

export interface QuickOpenIndex {
  /** Relative to the hive folder, "/"-separated, in listing order. */
  paths: string[];
  /** The base name of each path, at the same position. */
  bases: string[];
  ready: boolean;
  progress: { done: number; total: number };
  root: string | null;
}

export function emptyIndex(root: string | null): QuickOpenIndex {
  return { paths: [], bases: [], ready: false, progress: { done: 0, total: 0 }, root };
}

interface IndexState {
  byHive: Record<string, QuickOpenIndex>;
  setIndex(hiveId: string, index: QuickOpenIndex): void;
  setProgress(hiveId: string, done: number, total: number): void;
  addPath(hiveId: string, path: string): void;
  removePath(hiveId: string, path: string): void;
  reset(hiveId: string): void;
}

const without = <T>(list: T[], at: number): T[] => [...list.slice(0, at), ...list.slice(at + 1)];

// Each change makes new arrays: the dialog's memoised results compare by identity.
export const useQuickOpenIndexStore = create<IndexState>()((set) => {
  const update = (hiveId: string, change: (index: QuickOpenIndex) => QuickOpenIndex | null) =>
    set((s) => {
      const current = s.byHive[hiveId];
      const next = current ? change(current) : null;
      return next ? { byHive: { ...s.byHive, [hiveId]: next } } : s;
    });
  return {
    byHive: {},
    setIndex: (hiveId, index) => set((s) => ({ byHive: { ...s.byHive, [hiveId]: index } })),
    setProgress: (hiveId, done, total) => update(hiveId, (index) => ({ ...index, progress: { done, total } })),
    addPath: (hiveId, path) =>
      update(hiveId, (index) =>
        index.paths.includes(path) ? null : { ...index, paths: [...index.paths, path], bases: [...index.bases, baseName(path)] },
      ),
    removePath: (hiveId, path) =>
      update(hiveId, (index) => {
        const at = index.paths.indexOf(path);
        if (at < 0) return null;
        return { ...index, paths: without(index.paths, at), bases: without(index.bases, at) };
      }),
    reset: (hiveId) => update(hiveId, (index) => emptyIndex(index.root)),
  };
});

export interface RecentFileRow {
  file_path: string;
  opened_at: number;
}

interface RecentFilesState {
  byHive: Record<string, string[]>;
  hydrated: Set<string>;
  setOrder(hiveId: string, paths: string[]): void;
  hydrate(hiveId: string, rows: RecentFileRow[]): void;
  bump(hiveId: string, path: string): void;
  forget(hiveId: string, path: string): void;
  clearHive(hiveId: string): void;
}

export const useRecentFilesStore = create<RecentFilesState>()((set) => {
  const store = (hiveId: string, paths: string[]) =>
    set((s) => ({
      byHive: { ...s.byHive, [hiveId]: paths.slice(0, RECENT_FILES_LIMIT) },
      hydrated: new Set(s.hydrated).add(hiveId),
    }));
  return {
    byHive: {},
    hydrated: new Set(),
    setOrder: store,
    hydrate: (hiveId, rows) =>
      store(hiveId, [...rows].sort((a, b) => b.opened_at - a.opened_at).map((r) => r.file_path)),
    bump: (hiveId, path) =>
      set((s) => ({
        byHive: { ...s.byHive, [hiveId]: [path, ...(s.byHive[hiveId] ?? []).filter((p) => p !== path)].slice(0, RECENT_FILES_LIMIT) },
        hydrated: new Set(s.hydrated).add(hiveId),
      })),
    forget: (hiveId, path) =>
      set((s) => {
        const list = s.byHive[hiveId];
        if (!list?.includes(path)) return s;
        return { byHive: { ...s.byHive, [hiveId]: list.filter((p) => p !== path) } };
      }),
    clearHive: (hiveId) =>
      set((s) => {
        if (!(hiveId in s.byHive)) return s;
        const { [hiveId]: _dropped, ...rest } = s.byHive;
        return { byHive: rest };
      }),
  };
});
