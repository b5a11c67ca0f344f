// The rows a tree shows: its loaded folders walked from the root, open folders entered,
// the filter applied, and the name input of a new entry placed among its folder's rows.
import type { DirEntry } from "../contracts/fs";
import type { FileTreeData } from "./fileTreeStore";

export interface TreeRow {
  path: string;
  name: string;
  depth: number;
  isDir: boolean;
  /** Set on the row that holds the name input of a new entry. */
  newEntry?: "new-file" | "new-folder";
}

type RowInputs = Pick<FileTreeData, "rootPath" | "childrenByPath" | "expandedPaths" | "filter" | "renaming">;

export function flattenTree({ rootPath, childrenByPath, expandedPaths, filter, renaming }: RowInputs): TreeRow[] {
  if (rootPath === null) return [];
  const needle = filter.trim().toLowerCase();
  const matches = (e: DirEntry) => needle === "" || e.name.toLowerCase().includes(needle) || e.path.toLowerCase().includes(needle);

  // Each folder is looked into once, however deep the walk that asks.
  const descendantMatch = new Map<string, boolean>();
  const hasMatchingDescendant = (folder: string): boolean => {
    if (needle === "") return false;
    const known = descendantMatch.get(folder);
    if (known !== undefined) return known;
    descendantMatch.set(folder, false);
    const found = (childrenByPath[folder] ?? []).some((e) => matches(e) || (e.kind === "dir" && hasMatchingDescendant(e.path)));
    descendantMatch.set(folder, found);
    return found;
  };

  const rows: TreeRow[] = [];
  const newEntry = renaming && renaming.kind !== "rename" ? { ...renaming, kind: renaming.kind } : null;
  const walk = (folder: string, depth: number) => {
    if (newEntry && newEntry.parent === folder) {
      rows.push({ path: newEntry.path, name: "", depth, isDir: newEntry.kind === "new-folder", newEntry: newEntry.kind });
    }
    for (const entry of childrenByPath[folder] ?? []) {
      const isDir = entry.kind === "dir";
      const descends = isDir && hasMatchingDescendant(entry.path);
      if (needle !== "" && !matches(entry) && !descends) continue;
      rows.push({ path: entry.path, name: entry.name, depth, isDir });
      if (isDir && (expandedPaths[entry.path] || descends)) walk(entry.path, depth + 1);
    }
  };
  walk(rootPath, 0);
  return rows;
}
