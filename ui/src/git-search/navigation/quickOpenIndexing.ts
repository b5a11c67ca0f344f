// Keeps the current hive's quick-open index and recent files: the folder is listed once
// (when the page is idle), then the index follows the folder's change events, gathered
// over a quiet half second, instead of listing it again.
import { useEffect } from "react";
import { useShallow } from "zustand/react/shallow";
import { isDesktop } from "../../contracts/bridge";
import type { FsChangeEvent } from "../../contracts/fs";
import { appBus } from "../../shell/appBus";
import { currentHive, useOpenHivesStore } from "../../shell/hives/openHivesStore";
import { baseName } from "../../editor-files/treePaths";
import { hiveRelativePath } from "./hivePaths";
import { hiveFilesApi, recentFilesApi } from "./navigationApi";
import { emptyIndex, useQuickOpenIndexStore, useRecentFilesStore } from "./quickOpenStores";

export const INDEX_PROGRESS_STEP = 500;
export const INDEX_QUIET_MS = 500;

export const quickOpenWatchHandle = (hiveId: string) => `quick-open:${hiveId}`;

/** Lists `root` and stores its files as the hive's index; a failure leaves an empty, ready index. */
export async function buildQuickOpenIndex(hiveId: string, root: string): Promise<void> {
  const store = useQuickOpenIndexStore.getState();
  const started = performance.now();
  store.setIndex(hiveId, emptyIndex(root));
  let entries: Awaited<ReturnType<typeof hiveFilesApi.list>>;
  try {
    entries = await hiveFilesApi.list(root);
  } catch (error) {
    if (isDesktop()) console.error("[quick-open] index build failed", hiveId, error);
    store.setIndex(hiveId, { ...emptyIndex(root), ready: true });
    return;
  }
  const paths: string[] = [];
  const bases: string[] = [];
  for (const entry of entries) {
    if (entry.kind !== "file") continue;
    const relative = hiveRelativePath(root, entry.path);
    if (!relative) continue;
    paths.push(relative);
    bases.push(baseName(relative));
    if (paths.length % INDEX_PROGRESS_STEP === 0) store.setProgress(hiveId, paths.length, entries.length);
  }
  store.setIndex(hiveId, { paths, bases, ready: true, progress: { done: paths.length, total: paths.length }, root });
  // Read by the benchmark: the listing and the index built from it, to ready.
  performance.measure(`quick-open:index:${hiveId}`, { start: started, end: performance.now() });
}

export interface IndexUpdater {
  push(event: FsChangeEvent): void;
  dispose(): void;
}

/** Applies change events to the hive's index once `delayMs` has passed without a new one. */
export function createIndexUpdater(hiveId: string, root: string, delayMs = INDEX_QUIET_MS): IndexUpdater {
  let pending: FsChangeEvent[] = [];
  let timer: ReturnType<typeof setTimeout> | null = null;
  const apply = () => {
    timer = null;
    // Changes seen while the first listing runs wait for it, or the listing would overwrite them.
    if (useQuickOpenIndexStore.getState().byHive[hiveId]?.ready === false) {
      timer = setTimeout(apply, delayMs);
      return;
    }
    const changes = pending;
    pending = [];
    const index = useQuickOpenIndexStore.getState();
    const recents = useRecentFilesStore.getState();
    for (const change of changes) {
      const relative = hiveRelativePath(root, change.path);
      if (!relative) continue;
      if (change.kind === "remove") {
        index.removePath(hiveId, relative);
        recents.forget(hiveId, relative);
        recentFilesApi.forget(hiveId, relative).catch(() => {});
      } else if (change.kind === "create" || change.kind === "rename") {
        index.addPath(hiveId, relative);
      }
    }
  };
  return {
    push(event) {
      pending.push(event);
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(apply, delayMs);
    },
    dispose() {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      pending = [];
    },
  };
}

async function loadRecents(hiveId: string): Promise<void> {
  try {
    useRecentFilesStore.getState().hydrate(hiveId, await recentFilesApi.list(hiveId));
  } catch (error) {
    if (isDesktop()) console.error("[recent-files] hydrate failed", hiveId, error);
    useRecentFilesStore.getState().hydrate(hiveId, []);
  }
}

const whenIdle = (run: () => void): (() => void) => {
  if (typeof requestIdleCallback === "function") {
    const id = requestIdleCallback(run);
    return () => cancelIdleCallback(id);
  }
  const id = setTimeout(run, 0);
  return () => clearTimeout(id);
};

/** The root the index uses: the folder as the file commands answer it, or the hive's own text when registering fails. */
async function registeredRoot(hiveId: string, folder: string): Promise<string> {
  try {
    return await hiveFilesApi.registerRoot(hiveId, folder);
  } catch {
    return folder;
  }
}

/** Run once by the main screen: the current hive's index, its watch, and the files opened in it recorded as recent. */
export function useQuickOpenIndexing(): void {
  const { hiveId, folder } = useOpenHivesStore(
    useShallow((s) => {
      const hive = currentHive(s);
      return { hiveId: hive?.id ?? null, folder: hive?.path || null };
    }),
  );

  useEffect(() => {
    if (hiveId !== null) void loadRecents(hiveId);
  }, [hiveId]);

  useEffect(() => {
    if (hiveId === null || folder === null) return;
    let alive = true;
    let stopWatch: (() => Promise<void>) | null = null;
    let updater: IndexUpdater | null = null;
    const rootReady = registeredRoot(hiveId, folder);
    const cancelIdle = whenIdle(() => {
      void rootReady.then((root) => {
        if (alive) return buildQuickOpenIndex(hiveId, root);
      });
    });
    if (isDesktop()) {
      void rootReady.then(async (root) => {
        if (!alive) return;
        const next = createIndexUpdater(hiveId, root);
        updater = next;
        try {
          const stop = await hiveFilesApi.watch(quickOpenWatchHandle(hiveId), root, (event) => next.push(event));
          if (alive) stopWatch = stop;
          else void stop().catch(() => {});
        } catch (error) {
          console.error("[quick-open] fs.watch failed", error);
        }
      });
    }
    return () => {
      alive = false;
      cancelIdle();
      updater?.dispose();
      void stopWatch?.().catch(() => {});
    };
  }, [hiveId, folder]);

  useEffect(() => {
    if (hiveId === null || folder === null) return;
    return appBus.on("editor.openFile", ({ filePath }) => {
      const indexRoot = useQuickOpenIndexStore.getState().byHive[hiveId]?.root;
      const relative = (indexRoot ? hiveRelativePath(indexRoot, filePath) : null) || hiveRelativePath(folder, filePath);
      if (!relative) return;
      useRecentFilesStore.getState().bump(hiveId, relative);
      recentFilesApi.touch(hiveId, relative).catch((error) => console.error("[recent-files] touch failed", error));
    });
  }, [hiveId, folder]);
}
