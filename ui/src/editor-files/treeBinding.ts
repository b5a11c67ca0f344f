// A hive's tree kept current: the folder registered with the sandbox, the root and the
// stored open folders loaded, and one watch whose changes patch the loaded lists and
// reload the folders they touch. Every tree of a hive shares one binding; the last one
// to go stops the watch.
import { errorText } from "../contracts/errorText";
import { appBus } from "../shell/appBus";
import { editorStateApi } from "./editorStateApi";
import { fileTreeStoreFor, sortEntries, type FileTreeStore } from "./fileTreeStore";
import { fsClient, type FsChangeEvent, type StopWatch } from "./fsApi";
import { isInside, parentOf } from "./treePaths";

export const RELOAD_DELAY_MS = 200;

export const treeWatchHandle = (hiveId: string) => `file-tree:${hiveId}`;

/**
 * Reads a folder again and stores its sorted entries; a failure keeps what the store had
 * and, for the root, is kept to be shown in place of the rows.
 */
export async function loadFolder(store: FileTreeStore, folder: string): Promise<void> {
  try {
    const entries = await fsClient.readDir(folder);
    store.getState().setChildren(folder, sortEntries(entries));
  } catch (error) {
    console.error("[file-tree] readDir failed", folder, error);
    if (folder === store.getState().rootPath) store.getState().setRootError(errorText(error));
  }
}

/** Opens or closes a folder, loading it when it opens, and stores the new state. */
export async function toggleFolder(hiveId: string, path: string): Promise<void> {
  const store = fileTreeStoreFor(hiveId);
  const expanded = !store.getState().expandedPaths[path];
  store.getState().setExpanded(path, expanded);
  const persisted = editorStateApi.setFoldState(hiveId, path, expanded).catch((error) => {
    console.error("[file-tree] persistFoldState failed", error);
  });
  if (expanded && !store.getState().childrenByPath[path]) await loadFolder(store, path);
  await persisted;
}

/** Opens the folders down to `filePath`, selects and focuses it, and scrolls it into view. */
export async function revealInTree(hiveId: string, filePath: string): Promise<void> {
  const store = fileTreeStoreFor(hiveId);
  const root = store.getState().rootPath;
  if (root === null || !isInside(filePath, root)) return;
  const ancestors: string[] = [];
  for (let folder = parentOf(filePath); folder !== null && isInside(folder, root); folder = parentOf(folder)) {
    ancestors.unshift(folder);
    if (folder === root) break;
  }
  for (const folder of ancestors) {
    const s = store.getState();
    if (folder !== root && !s.expandedPaths[folder]) await toggleFolder(hiveId, folder);
    else if (!s.childrenByPath[folder]) await loadFolder(store, folder);
  }
  store.getState().setSelection([filePath]);
  store.getState().setFocused(filePath);
  appBus.emit("file-tree.scroll-to", { path: filePath });
}

class TreeBinding {
  users = 1;
  private alive = true;
  private stopWatch: StopWatch | null = null;
  private watching: Promise<void>;
  private readonly reloads = new Map<string, ReturnType<typeof setTimeout>>();
  private readonly store: FileTreeStore;

  constructor(
    readonly hiveId: string,
    readonly root: string,
    previous: Promise<void>,
  ) {
    this.store = fileTreeStoreFor(hiveId);
    // The watch, which walks the whole tree and keeps a processor busy meanwhile, is asked
    // for once the first level is on screen. The handle is the hive's, so a watch of it
    // still being stopped must be gone first.
    const firstLevel = this.bind();
    this.watching = Promise.all([previous, firstLevel]).then(() => this.watch());
  }

  /** Binds the store and loads the first level; resolves once that is shown, then opens the stored folders. */
  private bind(): Promise<void> {
    return new Promise<void>((shown) => void this.load(shown).finally(shown));
  }

  private async load(shown: () => void) {
    // Listings and change events name paths under the folder as the sandbox resolved it,
    // so the tree is rooted there too (a hive stored through a link still matches).
    let root = this.root;
    try {
      root = await fsClient.registerHiveRoot(this.hiveId, this.root);
    } catch (error) {
      console.error("[file-tree] registerHiveRoot failed", error);
    }
    if (!this.alive) return;
    this.store.getState().setBinding(this.hiveId, root);
    await loadFolder(this.store, root);
    shown();
    let rows: { path: string; expanded: boolean }[] = [];
    try {
      rows = await editorStateApi.listFoldState(this.hiveId);
    } catch (error) {
      console.error("[file-tree] loadFoldState failed", error);
    }
    // Parents before their children, so each folder's list is there before it is entered.
    const open = rows.filter((r) => r.expanded).sort((a, b) => a.path.length - b.path.length);
    for (const { path } of open) {
      if (!this.alive) return;
      this.store.getState().setExpanded(path, true);
      if (!this.store.getState().childrenByPath[path]) await loadFolder(this.store, path);
    }
  }

  private async watch() {
    try {
      const stop = await fsClient.watch(treeWatchHandle(this.hiveId), this.root, (event) => this.onChange(event));
      if (!this.alive) {
        await stop();
        return;
      }
      this.stopWatch = stop;
      // What changed between the first listings and the watch is read again.
      for (const folder of Object.keys(this.store.getState().childrenByPath)) this.scheduleReload(folder);
    } catch (error) {
      console.error("[file-tree] watch failed", error);
    }
  }

  private onChange(event: FsChangeEvent) {
    const s = this.store.getState();
    // A change reported for the watched folder itself stands for more changes than the
    // watch kept apart: every loaded folder is read again.
    if (event.path === this.root || event.path === s.rootPath) {
      for (const folder of Object.keys(s.childrenByPath)) this.scheduleReload(folder);
      return;
    }
    const changed = s.onFsChange(event);
    const parent = parentOf(event.path);
    const folder = changed ?? (parent !== null && s.childrenByPath[parent] ? parent : null);
    if (folder !== null) this.scheduleReload(folder);
  }

  private scheduleReload(folder: string) {
    clearTimeout(this.reloads.get(folder));
    this.reloads.set(
      folder,
      setTimeout(() => {
        this.reloads.delete(folder);
        if (this.alive) void loadFolder(this.store, folder);
      }, RELOAD_DELAY_MS),
    );
  }

  async stop(): Promise<void> {
    this.alive = false;
    for (const timer of this.reloads.values()) clearTimeout(timer);
    this.reloads.clear();
    await this.watching;
    await this.stopWatch?.().catch((error) => console.error("[file-tree] unwatch failed", error));
  }
}

const bindings = new Map<string, TreeBinding>();
const stopping = new Map<string, Promise<void>>();

function stopBinding(binding: TreeBinding) {
  stopping.set(binding.hiveId, binding.stop());
}

/**
 * Keeps the hive's tree bound to `root` until the returned function is called. Trees of
 * one hive share the binding; a new root replaces it.
 */
export function acquireTreeBinding(hiveId: string, root: string): () => void {
  let binding = bindings.get(hiveId);
  if (binding && binding.root === root) {
    binding.users += 1;
  } else {
    if (binding) stopBinding(binding);
    binding = new TreeBinding(hiveId, root, stopping.get(hiveId) ?? Promise.resolve());
    bindings.set(hiveId, binding);
  }
  const held = binding;
  let released = false;
  return () => {
    if (released) return;
    released = true;
    held.users -= 1;
    if (held.users === 0 && bindings.get(hiveId) === held) {
      bindings.delete(hiveId);
      stopBinding(held);
      // Nothing keeps the lists current any more: a tree opened later starts from its
      // listing, not from rows it would throw away once bound again.
      fileTreeStoreFor(hiveId).getState().reset();
    }
  };
}
