// What the tree's rows and menu do to files: name new entries, rename and move, delete to
// the trash, and the path and folder helpers. Failures leave the tree as it was and are
// logged; the watch brings in whatever did change.
import { osPlatform } from "../contracts/bridge";
import { useCommandRegistry } from "../shell/commands/commandRegistry";
import { appBus } from "../shell/appBus";
import { shellApi } from "../shell/shellApi";
import { fileTreeStoreFor, sortEntries } from "./fileTreeStore";
import { fsClient } from "./fsApi";
import { openFileInEditor } from "./openFile";
import { loadFolder, toggleFolder } from "./treeBinding";
import { baseName, isInside, joinPath, parentOf, relativeTo } from "./treePaths";

export const NEW_ENTRY_NAME = "__new__";

export function startNewEntry(hiveId: string, folder: string, kind: "new-file" | "new-folder"): void {
  const store = fileTreeStoreFor(hiveId);
  // Opened like a click opens it, so the folder is still open after a restart.
  if (!store.getState().expandedPaths[folder] && folder !== store.getState().rootPath) void toggleFolder(hiveId, folder);
  store.getState().setRenaming({ path: joinPath(folder, NEW_ENTRY_NAME), kind, parent: folder });
}

export function startRename(hiveId: string, path: string): void {
  fileTreeStoreFor(hiveId).getState().setRenaming({ path, kind: "rename" });
}

/** Renames or moves `from` to `to` and patches the loaded lists of both folders. */
export async function moveEntry(hiveId: string, from: string, to: string): Promise<void> {
  const store = fileTreeStoreFor(hiveId);
  try {
    await fsClient.rename(from, to);
  } catch (error) {
    console.error("[file-tree] rename failed", error);
    return;
  }
  const oldParent = parentOf(from);
  const newParent = parentOf(to);
  const list = oldParent !== null ? store.getState().childrenByPath[oldParent] : undefined;
  const entry = list?.find((e) => e.path === from);
  if (oldParent !== null && list && entry) {
    const rest = list.filter((e) => e.path !== from);
    const moved = oldParent === newParent ? [...rest, { ...entry, name: baseName(to), path: to }] : rest;
    store.getState().setChildren(oldParent, sortEntries(moved));
  }
  if (newParent !== null && newParent !== oldParent) await loadFolder(store, newParent);
}

/** Drops `dragged` into `folder`, unless that is the entry itself, lies inside it, or changes nothing. */
export async function dropInto(hiveId: string, dragged: string, folder: string): Promise<void> {
  if (isInside(folder, dragged)) return;
  const to = joinPath(folder, baseName(dragged));
  if (to === dragged) return;
  await moveEntry(hiveId, dragged, to);
}

/** Ends the naming of an entry with `name` (the input's text); blank names do nothing. */
export async function submitName(hiveId: string, name: string): Promise<void> {
  const store = fileTreeStoreFor(hiveId);
  const renaming = store.getState().renaming;
  store.getState().setRenaming(null);
  const trimmed = name.trim();
  if (!renaming || trimmed === "") return;
  if (renaming.kind === "rename") {
    const parent = parentOf(renaming.path);
    if (parent === null || trimmed === baseName(renaming.path)) return;
    await moveEntry(hiveId, renaming.path, joinPath(parent, trimmed));
    return;
  }
  const parent = renaming.parent!;
  const path = joinPath(parent, trimmed);
  if (renaming.kind === "new-file") {
    try {
      await fsClient.createFile(path);
    } catch (error) {
      console.error("[file-tree] createFile failed", error);
      return;
    }
    store.getState().onFsChange({ path, kind: "create" });
    openFileInEditor(path);
    return;
  }
  try {
    await fsClient.createDir(path, false);
  } catch (error) {
    console.error("[file-tree] createDir failed", error);
    return;
  }
  const list = store.getState().childrenByPath[parent];
  if (list && !list.some((e) => e.path === path)) {
    store.getState().setChildren(parent, sortEntries([...list, { name: trimmed, path, kind: "dir", size: null, mtime: null }]));
  }
}

/** The paths a delete acts on: the selection, or the row alone when nothing is selected. */
export function deleteTargets(hiveId: string, row: string): string[] {
  const selected = Object.keys(fileTreeStoreFor(hiveId).getState().selection);
  return selected.length > 0 ? selected : [row];
}

export const deleteQuestion = (paths: string[]) =>
  paths.length === 1 ? `Delete ${baseName(paths[0]!)}?` : `Delete ${paths.length} items?`;

/** Moves every path to the trash at once; each one that went leaves the tree. */
export async function deleteEntries(hiveId: string, paths: string[]): Promise<void> {
  const store = fileTreeStoreFor(hiveId);
  await Promise.all(
    paths.map(async (path) => {
      try {
        await fsClient.delete(path);
        store.getState().onFsChange({ path, kind: "remove" });
      } catch (error) {
        console.error("[file-tree] delete failed", path, error);
      }
    }),
  );
}

/**
 * The reveal item's words on this platform (known from the host, else from the browser);
 * `elsewhere` names it on other systems and while the platform is unknown.
 */
export function revealLabel(elsewhere: string, platform: string | undefined = osPlatform() ?? navigator.platform): string {
  const p = (platform ?? "").toLowerCase();
  if (p.startsWith("win")) return "Reveal in Explorer";
  if (p === "darwin" || p.startsWith("mac")) return "Reveal in Finder";
  return elsewhere;
}

export async function revealInFileManager(path: string): Promise<void> {
  try {
    await shellApi.revealInFileManager(path);
  } catch (error) {
    console.error("[file-tree] reveal_in_file_manager failed", error);
  }
}

export function openInTerminal(folder: string): void {
  appBus.emit("terminal.open-at-path", { cwd: folder });
}

export const FIND_IN_FOLDER = "search.findInFolder";

export function findInFolder(hiveId: string, folder: string): void {
  fileTreeStoreFor(hiveId).getState().setFocused(folder);
  void useCommandRegistry.getState().runCommand(FIND_IN_FOLDER);
}

export async function copyPath(hiveId: string, path: string, relative: boolean): Promise<void> {
  const root = fileTreeStoreFor(hiveId).getState().rootPath;
  const text = relative && root !== null ? relativeTo(path, root) : path;
  try {
    await navigator.clipboard.writeText(text);
  } catch (error) {
    console.error("[file-tree] clipboard write failed", error);
  }
}
