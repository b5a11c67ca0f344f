// Which changes below a repository's folder make an open diff stale.
import type { DiffParams } from "./diffTypes";

const normal = (path: string) => path.replaceAll("\\", "/");

/** True when `path` is `file` or ends with "/" + `file` (a whole path name, not a longer one that ends alike). */
export function pathEndsWithFile(path: string, file: string): boolean {
  const p = normal(path);
  const f = normal(file).replace(/^\/+/, "");
  return f !== "" && (p === f || p.endsWith(`/${f}`));
}

/** True for a path inside a repository's ".git" folder. */
export const isInsideGitFolder = (path: string): boolean => /(^|\/)\.git(\/|$)/.test(normal(path));

/**
 * A diff of the work folder changes with the file (or its old name); a diff whose sides
 * include HEAD or the index changes with them too, which git keeps in its own folder
 * (staging, unstaging or committing from a terminal). Diffs between commits never change.
 */
export function changeConcernsDiff(path: string, p: Pick<DiffParams, "root" | "file" | "oldPath" | "commitA" | "commitB">): boolean {
  if (p.commitA && p.commitB) return false;
  // A change of the watched folder itself stands for more changes than the watch could hold.
  if (normal(path).replace(/\/+$/, "") === normal(p.root).replace(/\/+$/, "")) return true;
  if (pathEndsWithFile(path, p.file)) return true;
  if (p.oldPath && pathEndsWithFile(path, p.oldPath)) return true;
  return isInsideGitFolder(path);
}
