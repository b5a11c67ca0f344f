// One watch of a hive's folder, shared by every source-control panel and diff view of
// that folder: the first subscriber starts it, the last one to leave stops it. Without a
// watch of their own they would only hear of changes while some other pane watched.
import type { FsChangeEvent } from "../../contracts/fs";
import { scmApi } from "./scmApi";

export type ChangeListener = (event: FsChangeEvent) => void;

interface SharedWatch {
  listeners: Set<ChangeListener>;
  stopping: Promise<(() => Promise<void>) | null>;
}

const watches = new Map<string, SharedWatch>();
let started = 0;

/**
 * Hears every change below `root`; returns the function that stops hearing. `onWatching`
 * runs once the watch is running (at once when it already was): what changed between a
 * subscriber's first read and that moment was heard by nobody, so it reads once more.
 */
export function watchRepository(hiveId: string, root: string, listener: ChangeListener, onWatching?: () => void): () => void {
  let shared = watches.get(root);
  if (!shared) {
    const listeners = new Set<ChangeListener>();
    // A fresh handle per start, so a watch that is still being stopped never collides with its successor.
    const handle = `source-control:${hiveId}:${++started}`;
    const stopping = scmApi
      .watch(handle, root, (event) => {
        for (const each of [...listeners]) each(event);
      })
      .catch((error) => {
        console.warn("[source-control] watch failed; changes show after a refresh", error);
        return null;
      });
    shared = { listeners, stopping };
    watches.set(root, shared);
  }
  const current = shared;
  current.listeners.add(listener);
  if (onWatching) {
    void current.stopping.then((stop) => {
      if (stop !== null && current.listeners.has(listener)) onWatching();
    });
  }
  return () => {
    if (!current.listeners.delete(listener) || current.listeners.size > 0) return;
    if (watches.get(root) === current) watches.delete(root);
    void current.stopping.then((stop) => stop?.()).catch((error) => console.warn("[source-control] unwatch failed", error));
  };
}

/** Runs `action` once `delayMs` have passed without another call; `cancel` drops a pending run. */
export function debounced(action: () => void, delayMs: number): { schedule(): void; cancel(): void } {
  let timer: ReturnType<typeof setTimeout> | null = null;
  return {
    schedule() {
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        action();
      }, delayMs);
    },
    cancel() {
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
  };
}
