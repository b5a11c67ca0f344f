// The state of a hive's file tree: the folders loaded so far, which are open, what is
// selected and focused, the filter and the entry being named. One store per hive, shared
// by every tree of that hive (a pane and the explorer panel), so that trees of hives in
// the background never overwrite each other.
import { create, type StoreApi, type UseBoundStore } from "zustand";
import { immer } from "zustand/middleware/immer";
import type { DirEntry, FsChangeEvent } from "../contracts/fs";
import { baseName, parentOf } from "./treePaths";

export type RenamingKind = "rename" | "new-file" | "new-folder";

export interface Renaming {
  path: string;
  kind: RenamingKind;
  /** The folder a new entry goes into. */
  parent?: string;
}

export interface FileTreeData {
  hiveId: string | null;
  rootPath: string | null;
  /** A folder's loaded entries, by folder path; a folder never loaded has no key. */
  childrenByPath: Record<string, DirEntry[]>;
  /** Why the root folder could not be listed, until a listing of it succeeds. */
  rootError: string | null;
  expandedPaths: Record<string, true>;
  selection: Record<string, true>;
  focused: string | null;
  filter: string;
  renaming: Renaming | null;
}

export interface FileTreeActions {
  /** Binds the tree to a hive and its folder, emptying everything else. */
  setBinding(hiveId: string, rootPath: string): void;
  setChildren(folder: string, entries: DirEntry[]): void;
  setRootError(message: string): void;
  setExpanded(path: string, expanded: boolean): void;
  setFilter(filter: string): void;
  setSelection(paths: string[]): void;
  setFocused(path: string | null): void;
  setRenaming(renaming: Renaming | null): void;
  reset(): void;
  /** Applies a change event to the loaded lists; answers the folder whose list changed, or null. */
  onFsChange(event: Pick<FsChangeEvent, "path" | "kind">): string | null;
}

export type FileTreeState = FileTreeData & FileTreeActions;
export type FileTreeStore = UseBoundStore<StoreApi<FileTreeState>>;

const empty = (): FileTreeData => ({
  hiveId: null,
  rootPath: null,
  childrenByPath: Object.freeze({}),
  rootError: null,
  expandedPaths: {},
  selection: {},
  focused: null,
  filter: "",
  renaming: null,
});

// The loaded lists are written outside the store's drafts, as one record frozen at its top
// and replaced whole: the draft of any other change then passes it by instead of walking
// and freezing each of a big folder's thousands of entries. No list is frozen itself: the
// page's engine took tens of milliseconds to freeze one of 5,000 entries. Nobody edits a
// list in place; a change stores a new one.
function listsWith(lists: Record<string, DirEntry[]>, folder: string, entries: DirEntry[]): Record<string, DirEntry[]> {
  return Object.freeze({ ...lists, [folder]: entries });
}

function sameEntries(a: readonly DirEntry[], b: readonly DirEntry[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const x = a[i]!;
    const y = b[i]!;
    if (x.path !== y.path || x.name !== y.name || x.kind !== y.kind || x.size !== y.size || x.mtime !== y.mtime) return false;
  }
  return true;
}

const collator = new Intl.Collator(undefined);

const entryOrder = (a: DirEntry, b: DirEntry) => (a.kind === "dir" ? 0 : 1) - (b.kind === "dir" ? 0 : 1) || collator.compare(a.name, b.name);

/** Folders first, then the rest, each group by name in the user's locale. */
export function sortEntries(entries: DirEntry[]): DirEntry[] {
  // A listing mostly arrives in this order already; one pass over it then costs a fraction
  // of sorting the thousands of names of a big folder again.
  for (let i = 1; i < entries.length; i++) {
    if (entryOrder(entries[i - 1]!, entries[i]!) > 0) return [...entries].sort(entryOrder);
  }
  return [...entries];
}

export function createFileTreeStore(): FileTreeStore {
  return create<FileTreeState>()(
    immer((set, get) => ({
      ...empty(),
      setBinding: (hiveId, rootPath) => set(() => ({ ...empty(), hiveId, rootPath })),
      setChildren: (folder, entries) => {
        const s = get();
        const kept = s.childrenByPath[folder];
        // A reload that finds the folder as it was changes nothing, and draws nothing again.
        if (kept !== undefined && sameEntries(kept, entries) && (folder !== s.rootPath || s.rootError === null)) return;
        set({ childrenByPath: listsWith(s.childrenByPath, folder, entries), ...(folder === s.rootPath ? { rootError: null } : {}) });
      },
      setRootError: (message) =>
        set((s) => {
          s.rootError = message;
        }),
      setExpanded: (path, expanded) =>
        set((s) => {
          if (expanded) s.expandedPaths[path] = true;
          else delete s.expandedPaths[path];
        }),
      setFilter: (filter) => set((s) => void (s.filter = filter)),
      setSelection: (paths) => set((s) => void (s.selection = Object.fromEntries(paths.map((p) => [p, true] as const)))),
      setFocused: (path) => set((s) => void (s.focused = path)),
      setRenaming: (renaming) => set((s) => void (s.renaming = renaming)),
      reset: () => set(() => empty()),
      onFsChange(event) {
        const folder = parentOf(event.path);
        if (folder === null) return null;
        const list = get().childrenByPath[folder];
        if (!list) return null;
        const known = list.some((e) => e.path === event.path);
        if (event.kind === "remove" || event.kind === "rename") {
          if (!known) return null;
          set({ childrenByPath: listsWith(get().childrenByPath, folder, list.filter((e) => e.path !== event.path)) });
          return folder;
        }
        if (event.kind === "create" && !known) {
          // Taken as a file until the reload that follows says what it is.
          const added: DirEntry = { name: baseName(event.path), path: event.path, kind: "file", size: null, mtime: null };
          set({ childrenByPath: listsWith(get().childrenByPath, folder, sortEntries([...list, added])) });
          return folder;
        }
        return null;
      },
    })),
  );
}

const stores = new Map<string, FileTreeStore>();

/** The tree store of a hive, made on first use and kept for the page's life. */
export function fileTreeStoreFor(hiveId: string): FileTreeStore {
  let store = stores.get(hiveId);
  if (!store) {
    store = createFileTreeStore();
    stores.set(hiveId, store);
  }
  return store;
}
