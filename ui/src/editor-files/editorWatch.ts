// Open editors hear of changes to their file on disk through one watch per hive, shared
// by every editor of that hive and stopped when the last one goes.
import { fsClient, type FsChangeEvent, type StopWatch } from "./fsApi";

export const editorWatchHandle = (hiveId: string) => `editor:${hiveId}`;

type Listener = (event: FsChangeEvent) => void;

interface HiveWatch {
  root: string;
  listeners: Map<string, Set<Listener>>;
  started: Promise<StopWatch | null>;
}

const watches = new Map<string, HiveWatch>();
const stopping = new Map<string, Promise<void>>();

function start(hiveId: string, root: string): HiveWatch {
  const watch: HiveWatch = { root, listeners: new Map(), started: Promise.resolve(null) };
  // A watch of the same handle that is still being stopped has to be gone first.
  watch.started = (stopping.get(hiveId) ?? Promise.resolve()).then(() =>
    fsClient
      .watch(editorWatchHandle(hiveId), root, (event) => {
        // A change of the watched folder itself stands for changes the watch did not keep
        // apart: every open file looks at the disk again.
        const hit = event.path === root ? [...watch.listeners.values()].flatMap((set) => [...set]) : [...(watch.listeners.get(event.path) ?? [])];
        for (const listener of hit) listener(event);
      })
      .catch((error) => {
        console.error("[editor] watch failed", error);
        return null;
      }),
  );
  return watch;
}

function stop(hiveId: string, watch: HiveWatch) {
  if (watches.get(hiveId) === watch) watches.delete(hiveId);
  const done = watch.started.then((stopWatch) => stopWatch?.()).catch((error) => console.error("[editor] unwatch failed", error));
  stopping.set(hiveId, done);
}

/** Calls `listener` for every change of `filePath` inside the hive's folder `root` until the returned function is called. */
export function watchFile(hiveId: string, root: string, filePath: string, listener: Listener): () => void {
  let watch = watches.get(hiveId);
  if (watch && watch.root !== root) {
    stop(hiveId, watch);
    watch = undefined;
  }
  if (!watch) {
    watch = start(hiveId, root);
    watches.set(hiveId, watch);
  }
  const held = watch;
  let set = held.listeners.get(filePath);
  if (!set) held.listeners.set(filePath, (set = new Set()));
  set.add(listener);
  // A change made after the file was read but before the watch runs (switching files
  // restarts the hive's watch) is reported by nobody: the file looks at the disk once
  // its watch is running.
  void held.started.then((running) => {
    if (running && held.listeners.get(filePath)?.has(listener)) listener({ handle: editorWatchHandle(hiveId), path: filePath, kind: "other" });
  });
  return () => {
    const current = held.listeners.get(filePath);
    current?.delete(listener);
    if (current?.size === 0) held.listeners.delete(filePath);
    if (held.listeners.size === 0) stop(hiveId, held);
  };
}
