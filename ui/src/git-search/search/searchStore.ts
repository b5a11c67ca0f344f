// The search panel's state: one store for the page, bound to one hive at a time. Hits
// are gathered outside the store and copied in at most every quarter second (once 50
// more have come) and at the end, so a fast search does not redraw the panel per hit.
import { create } from "zustand";
import type { SearchHit } from "../../contracts/search";
import { useDirtyStore } from "../../editor-files/dirtyStore";
import { hasUnsupportedRegexFeature, joinHivePath, replaceInContent } from "./replace";
import { searchApi } from "./searchApi";
import { newSearchId, streamSearch } from "./streamSearch";

export interface SearchPanelOpts {
  caseInsensitive: boolean;
  regex: boolean;
  wholeWord: boolean;
  include: string[];
  exclude: string[];
  /** Context lines around each hit: 0 or 2. */
  context: number;
}

export const DEFAULT_SEARCH_PANEL_OPTS: SearchPanelOpts = {
  caseInsensitive: true, regex: false, wholeWord: false, include: [], exclude: [], context: 0,
};

export const SEARCH_DEBOUNCE_MS = 250;
export const SEARCH_PERSIST_DEBOUNCE_MS = 400;
export const SEARCH_HIT_BATCH = 50;
/** The longest run of hit taking before the page gets a frame. */
export const SEARCH_SLICE_MS = 12;
/** Hits taken between looks at the clock: reading it costs about as much as taking a hit. */
const SEARCH_CLOCK_EVERY = 64;
/** How often a running search redraws the panel: a frame that redraws the list costs far more than one that does not. */
export const SEARCH_DRAW_INTERVAL_MS = 250;

/** The longest wait for a frame between slices: a page that is not drawn (hidden) still finishes its search. */
export const SEARCH_FRAME_WAIT_MS = 200;

// A task queued at once can run before the page draws, again and again while hits keep
// coming, so the page would get no frame for seconds; a frame callback runs only when
// the page draws. `atFrameStart` runs in the frame's own callback (or when the wait gives
// up): a panel redrawn there is laid out and painted at once, in a frame of its own,
// while a redraw in a task of its own shared its frame with whatever event scripts came
// in before the page drew, the first rows' frame with the page's first, slow ones.
const afterNextFrame = (atFrameStart?: () => void) =>
  new Promise<void>((resolve) => {
    let settled = false;
    let started = false;
    const start = () => {
      if (started) return;
      started = true;
      atFrameStart?.();
    };
    const settle = () => {
      if (settled) return;
      settled = true;
      clearTimeout(fallback);
      start();
      resolve();
    };
    const fallback = setTimeout(settle, SEARCH_FRAME_WAIT_MS);
    if (typeof requestAnimationFrame === "function")
      requestAnimationFrame(() => {
        start();
        setTimeout(settle, 0);
      });
  });
export const SEARCH_AUTO_EXPAND_FILES = 50;

export type SearchStatus = "idle" | "running" | "done" | "error";

export interface SearchData {
  hiveId: string | null;
  hiveRoot: string | null;
  query: string;
  replaceText: string;
  opts: SearchPanelOpts;
  status: SearchStatus;
  groups: Record<string, SearchHit[]>;
  fileOrder: string[];
  totals: { hits: number; files: number };
  expanded: Record<string, true>;
  fallbackUsed: boolean;
  truncated: boolean;
  activeSearchId: string | null;
}

export interface ReplaceOutcome {
  filesChanged: number;
  replaced: number;
  /** Files left alone because their editor holds unsaved edits. */
  skippedUnsaved: string[];
}

export interface SearchActions {
  bindHive(hiveId: string, root: string): Promise<void>;
  setQuery(query: string): void;
  setReplace(text: string): void;
  setOpts(partial: Partial<SearchPanelOpts>): void;
  toggleExpanded(file: string): void;
  expandAll(): void;
  collapseAll(): void;
  run(): Promise<void>;
  cancel(): Promise<void>;
  /** Files whose editor holds unsaved edits, among those with hits (absolute paths). */
  unsavedFilesWithHits(): string[];
  replaceAll(options?: { includeUnsaved?: boolean }): Promise<ReplaceOutcome | undefined>;
}

export type SearchStore = SearchData & SearchActions;

const idleResults = () => ({
  groups: {} as Record<string, SearchHit[]>,
  fileOrder: [] as string[],
  totals: { hits: 0, files: 0 },
  fallbackUsed: false,
  truncated: false,
});

const initial = (): SearchData => ({
  hiveId: null,
  hiveRoot: null,
  query: "",
  replaceText: "",
  opts: { ...DEFAULT_SEARCH_PANEL_OPTS },
  status: "idle",
  ...idleResults(),
  expanded: {},
  activeSearchId: null,
});

let pendingStart: ReturnType<typeof setTimeout> | null = null;
let pendingSave: ReturnType<typeof setTimeout> | null = null;
/** The hive root's registration: a search waits for it. */
let rootReady: Promise<unknown> = Promise.resolve();

function clearPendingStart() {
  if (pendingStart !== null) clearTimeout(pendingStart);
  pendingStart = null;
}
function clearPendingSave() {
  if (pendingSave !== null) clearTimeout(pendingSave);
  pendingSave = null;
}

function optsFromJson(text: string): SearchPanelOpts {
  try {
    const value: unknown = JSON.parse(text);
    if (value === null || typeof value !== "object" || Array.isArray(value)) return { ...DEFAULT_SEARCH_PANEL_OPTS };
    const o = value as Record<string, unknown>;
    const texts = (v: unknown, fallback: string[]) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : fallback);
    const flag = (v: unknown, fallback: boolean) => (typeof v === "boolean" ? v : fallback);
    const d = DEFAULT_SEARCH_PANEL_OPTS;
    return {
      caseInsensitive: flag(o.caseInsensitive, d.caseInsensitive),
      regex: flag(o.regex, d.regex),
      wholeWord: flag(o.wholeWord, d.wholeWord),
      include: texts(o.include, d.include),
      exclude: texts(o.exclude, d.exclude),
      context: o.context === 2 ? 2 : 0,
    };
  } catch {
    return { ...DEFAULT_SEARCH_PANEL_OPTS };
  }
}

function expandedFromJson(text: string): Record<string, true> {
  try {
    const value: unknown = JSON.parse(text);
    if (!Array.isArray(value)) return {};
    return Object.fromEntries(value.filter((x): x is string => typeof x === "string").map((x) => [x, true as const]));
  } catch {
    return {};
  }
}

export const useSearchStore = create<SearchStore>()((set, get) => {
  const saveSoon = () => {
    const { hiveId } = get();
    if (hiveId === null) return;
    clearPendingSave();
    const { query, replaceText, opts, expanded } = get();
    pendingSave = setTimeout(() => {
      pendingSave = null;
      searchApi
        .saveState(hiveId, query, replaceText, JSON.stringify(opts), JSON.stringify(Object.keys(expanded)))
        .catch((error) => console.warn("[search] persist failed", error));
    }, SEARCH_PERSIST_DEBOUNCE_MS);
  };

  const startSoon = () => {
    clearPendingStart();
    pendingStart = setTimeout(() => {
      pendingStart = null;
      void get().run();
    }, SEARCH_DEBOUNCE_MS);
  };

  return {
    ...initial(),

    async bindHive(hiveId, root) {
      clearPendingStart();
      clearPendingSave();
      if (get().activeSearchId !== null) await get().cancel();
      set({ ...initial(), hiveId, hiveRoot: root });
      rootReady = searchApi.registerHiveRoot(hiveId, root).catch((error) => console.warn("[search] registerHiveRoot failed", error));
      try {
        const stored = await searchApi.state(hiveId);
        if (stored === null || get().hiveId !== hiveId) return;
        set({
          query: stored.query,
          replaceText: stored.replace,
          opts: optsFromJson(stored.opts_json),
          expanded: expandedFromJson(stored.expanded_json),
        });
      } catch (error) {
        console.warn("[search] loadSearchState failed", error);
      }
    },

    setQuery(query) {
      set({ query });
      saveSoon();
      clearPendingStart();
      if (get().hiveRoot === null) return;
      if (query === "") {
        void get().cancel();
        set({ status: "idle", ...idleResults() });
        return;
      }
      startSoon();
    },

    setReplace(text) {
      set({ replaceText: text });
      saveSoon();
    },

    setOpts(partial) {
      set({ opts: { ...get().opts, ...partial } });
      saveSoon();
      if (get().hiveRoot !== null && get().query !== "") startSoon();
    },

    toggleExpanded(file) {
      const expanded = { ...get().expanded };
      if (expanded[file]) delete expanded[file];
      else expanded[file] = true;
      set({ expanded });
      saveSoon();
    },
    expandAll() {
      set({ expanded: Object.fromEntries(get().fileOrder.map((f) => [f, true as const])) });
      saveSoon();
    },
    collapseAll() {
      set({ expanded: {} });
      saveSoon();
    },

    async run() {
      clearPendingStart();
      const { hiveRoot: root, query } = get();
      if (root === null || query === "") {
        set({ status: "idle" });
        return;
      }
      await get().cancel();
      await rootReady;
      const searchId = newSearchId();
      set({ status: "running", ...idleResults(), activeSearchId: searchId });
      const opts = get().opts;
      const groups: Record<string, SearchHit[]> = {};
      const fileOrder: string[] = [];
      let hits = 0;
      // Files whose hits changed since the panel last took them: only their lists are copied.
      const changed = new Set<string>();
      let shown: Record<string, SearchHit[]> = {};
      const refresh = () => {
        // A search that is no longer the active one shows nothing: its results would
        // come back over a cleared or newer list.
        if (get().activeSearchId !== searchId) return;
        const expanded = { ...get().expanded };
        let added = false;
        for (const file of fileOrder.slice(0, SEARCH_AUTO_EXPAND_FILES)) {
          if (!expanded[file]) {
            expanded[file] = true;
            added = true;
          }
        }
        // The lists are handed over as new arrays so that rows drawn from them update.
        shown = { ...shown };
        for (const file of changed) shown[file] = groups[file]!.slice();
        changed.clear();
        set({ groups: shown, fileOrder: fileOrder.slice(), totals: { hits, files: fileOrder.length }, ...(added ? { expanded } : {}) });
      };
      const stream = streamSearch({
        searchId,
        pattern: query,
        root,
        caseInsensitive: opts.caseInsensitive,
        regex: opts.regex,
        wholeWord: opts.wholeWord,
        glob: opts.include,
        excludeGlob: opts.exclude,
        contextBefore: opts.context,
        contextAfter: opts.context,
      });
      try {
        let result = await stream.next();
        let shownHits = 0;
        let shownAt = -Infinity;
        let sliceStart = performance.now();
        taking: while (!result.done) {
          if (get().activeSearchId !== searchId) break;
          const run = result.value;
          let i = 0;
          while (i < run.length) {
            const end = Math.min(run.length, i + SEARCH_CLOCK_EVERY);
            for (; i < end; i++) {
              const hit = run[i]!;
              let group = groups[hit.file];
              if (!group) {
                group = groups[hit.file] = [];
                fileOrder.push(hit.file);
              }
              group.push(hit);
              changed.add(hit.file);
              hits += 1;
            }
            // Hits that arrive faster than the page draws are taken in slices, with a frame
            // between slices; the panel is redrawn at the end of a slice now and then only.
            const now = performance.now();
            if (now - sliceStart >= SEARCH_SLICE_MS) {
              const redraw = hits - shownHits >= SEARCH_HIT_BATCH && now - shownAt >= SEARCH_DRAW_INTERVAL_MS;
              if (redraw) {
                shownHits = hits;
                shownAt = now;
              }
              await afterNextFrame(redraw ? refresh : undefined);
              if (get().activeSearchId !== searchId) break taking;
              sliceStart = performance.now();
            }
          }
          result = await stream.next();
        }
        refresh();
        if (get().activeSearchId === searchId) {
          const done = result.done ? result.value : null;
          set({
            status: "done",
            totals: { hits, files: fileOrder.length },
            fallbackUsed: done?.fallbackUsed ?? false,
            truncated: done?.truncated ?? false,
            activeSearchId: null,
          });
        }
      } catch (error) {
        if (get().activeSearchId === searchId) set({ status: "error", activeSearchId: null });
        console.warn("[search] search failed", error);
      } finally {
        await stream.return(undefined as never).catch(() => {});
      }
    },

    async cancel() {
      clearPendingStart();
      const active = get().activeSearchId;
      set({ activeSearchId: null });
      if (active !== null) await searchApi.cancel(active).catch(() => {});
      if (get().status === "running") set({ status: "idle" });
    },

    unsavedFilesWithHits() {
      const { hiveRoot: root, fileOrder } = get();
      if (root === null) return [];
      const dirty = useDirtyStore.getState();
      return fileOrder.map((file) => joinHivePath(root, file)).filter((path) => dirty.isDirty(path));
    },

    async replaceAll(options = {}) {
      const { hiveRoot: root, fileOrder, groups, opts, replaceText, query, totals } = get();
      if (root === null || totals.hits === 0) return undefined;
      if (opts.regex && hasUnsupportedRegexFeature(query)) return undefined;
      const dirty = useDirtyStore.getState();
      const outcome: ReplaceOutcome = { filesChanged: 0, replaced: 0, skippedUnsaved: [] };
      for (const file of fileOrder) {
        const hits = groups[file];
        if (!hits || hits.length === 0) continue;
        const path = joinHivePath(root, file);
        // Writing under an editor's unsaved edits would leave two versions to reconcile.
        if (!options.includeUnsaved && dirty.isDirty(path)) {
          outcome.skippedUnsaved.push(path);
          continue;
        }
        let text: string;
        try {
          text = await searchApi.readFile(path);
        } catch (error) {
          console.warn("[search] readFile during replace failed", path, error);
          continue;
        }
        const next = replaceInContent(text, hits, opts, replaceText, query);
        if (next.replaced === 0 || next.text === text) continue;
        try {
          await searchApi.writeFile(path, next.text);
          outcome.filesChanged += 1;
          outcome.replaced += next.replaced;
        } catch (error) {
          console.warn("[search] writeFile during replace failed", path, error);
        }
      }
      await get().run();
      return outcome;
    },
  };
});
