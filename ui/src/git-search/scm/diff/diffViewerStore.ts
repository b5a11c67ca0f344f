// The diffs the open diff panes show, by diff key, and each hive's chosen layout. Two
// panes of one key share an entry; the entry goes when the last of them closes.
import { create } from "zustand";
import { freeze } from "immer";
import { immer } from "zustand/middleware/immer";
import { gitErrorOf, type GitDiff, type GitDiffFile } from "../../../contracts/git";
import { coalesced } from "../coalesced";
import { gitApi } from "../gitApi";
import { scmApi } from "../scmApi";
import { DEFAULT_LAYOUT, diffKey, type DiffLayout, type DiffParams } from "./diffTypes";

export interface DiffEntry {
  key: string;
  file: GitDiffFile | null;
  fetchedAt: number;
  loading: boolean;
  error: { code: string; message?: string } | null;
  loadAllRequested: boolean;
}

interface DiffViewerState {
  entries: Record<string, DiffEntry>;
  layoutByHive: Record<string, DiffLayout>;
  /** Shows the diff of `params`: fetched unless an entry without error has it already. */
  open(params: DiffParams): Promise<void>;
  /** Fetches again; a call while a fetch of the key runs is answered by one more fetch after it. */
  refresh(params: DiffParams): Promise<void>;
  /** One pane of the key is gone; the entry goes with the last one. */
  close(key: string): void;
  setLoadAll(key: string, value: boolean): void;
  loadLayout(hiveId: string): Promise<DiffLayout>;
  setLayout(hiveId: string, layout: DiffLayout): Promise<void>;
}

/** The file of the answer that the pane is about: by its new path, else by its old one. */
export function fileOfDiff(diff: GitDiff, file: string): GitDiffFile | null {
  return diff.files.find((f) => f.new_path === file) ?? diff.files.find((f) => f.old_path === file) ?? null;
}

const newEntry = (key: string): DiffEntry => ({ key, file: null, fetchedAt: 0, loading: true, error: null, loadAllRequested: false });

export const useDiffViewerStore = create<DiffViewerState>()(
  immer((set, get) => {
    const fetchers = new Map<string, () => Promise<void>>();
    const openCount = new Map<string, number>();

    const fetchOnce = async (params: DiffParams) => {
      const key = diffKey(params);
      // A refresh that comes due after the last pane of the key closed has nobody to show it to.
      if (!get().entries[key]) return;
      set((s) => {
        const entry = s.entries[key]!;
        entry.loading = true;
        entry.error = null;
      });
      try {
        const diff = await gitApi.diff(params.root, {
          file: params.file,
          from: params.from,
          to: params.to,
          ...(params.commitA ? { commit_a: params.commitA } : {}),
          ...(params.commitB ? { commit_b: params.commitB } : {}),
        });
        const file = fileOfDiff(diff, params.file);
        set((s) => {
          const entry = s.entries[key];
          if (!entry) return;
          // Frozen at its top only: the store then takes it without walking tens of
          // thousands of lines, which nobody edits (a refresh replaces the whole file).
          entry.file = file && freeze(file);
          entry.fetchedAt = Date.now();
          entry.loading = false;
        });
      } catch (error) {
        console.warn("[diff-viewer] diff failed", error);
        set((s) => {
          const entry = s.entries[key];
          if (!entry) return;
          entry.error = gitErrorOf(error);
          entry.loading = false;
        });
      }
    };

    return {
      entries: {},
      layoutByHive: {},

      async open(params) {
        const key = diffKey(params);
        openCount.set(key, (openCount.get(key) ?? 0) + 1);
        const entry = get().entries[key];
        if (entry && entry.error === null) return;
        set((s) => {
          s.entries[key] = newEntry(key);
        });
        await get().refresh(params);
      },

      refresh(params) {
        const key = diffKey(params);
        let run = fetchers.get(key);
        if (!run) {
          // The parameters of a key never differ, so the first caller's serve every later run.
          run = coalesced(() => fetchOnce(params));
          fetchers.set(key, run);
        }
        return run();
      },

      close(key) {
        const left = (openCount.get(key) ?? 1) - 1;
        if (left > 0) {
          openCount.set(key, left);
          return;
        }
        openCount.delete(key);
        fetchers.delete(key);
        set((s) => {
          delete s.entries[key];
        });
      },

      setLoadAll(key, value) {
        set((s) => {
          const entry = s.entries[key];
          if (entry) entry.loadAllRequested = value;
        });
      },

      async loadLayout(hiveId) {
        const cached = get().layoutByHive[hiveId];
        if (cached) return cached;
        let layout: DiffLayout;
        try {
          layout = (await scmApi.diffPrefs(hiveId))?.layout ?? DEFAULT_LAYOUT;
        } catch (error) {
          console.warn("[diff-viewer] reading the layout failed", error);
          return DEFAULT_LAYOUT;
        }
        // A choice made while the preference was being read is newer than what was stored.
        const chosen = get().layoutByHive[hiveId];
        if (chosen) return chosen;
        set((s) => {
          s.layoutByHive[hiveId] = layout;
        });
        return layout;
      },

      async setLayout(hiveId, layout) {
        set((s) => {
          s.layoutByHive[hiveId] = layout;
        });
        try {
          await scmApi.saveDiffLayout(hiveId, layout);
        } catch (error) {
          console.warn("[diff-viewer] saving the layout failed", error);
        }
      },
    };
  }),
);
