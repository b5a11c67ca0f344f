// Path texts as the tree and the tabs relate them: purely textual, with "/" and "\" both
// counted as separators, so a path is never touched on disk to be compared.

const lastSeparator = (path: string): number => Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));

/** The folder part of a path, or null when it has none (no separator, or only a leading one). */
export function parentOf(path: string): string | null {
  const at = lastSeparator(path);
  return at <= 0 ? null : path.slice(0, at);
}

/** The last name of a path (the whole text without a separator). */
export function baseName(path: string): string {
  return path.slice(lastSeparator(path) + 1);
}

/** `folder` and `name` joined with the separator the folder already uses. */
export function joinPath(folder: string, name: string): string {
  if (folder.endsWith("/") || folder.endsWith("\\")) return folder + name;
  return folder + (folder.includes("\\") ? "\\" : "/") + name;
}

/** True when `path` is `folder` or lies below it. */
export function isInside(path: string, folder: string): boolean {
  if (path === folder) return true;
  const separator = folder.includes("\\") ? "\\" : "/";
  const prefix = folder.endsWith(separator) ? folder : folder + separator;
  return path.startsWith(prefix);
}

/** `path` relative to `root`, or the whole path when it lies elsewhere. */
export function relativeTo(path: string, root: string): string {
  if (!path.startsWith(root) || path === root) return path;
  const rest = path.slice(root.length);
  return rest.startsWith("/") || rest.startsWith("\\") ? rest.slice(1) : path;
}

/** The lower-cased text after the last "." of the last name, or "" when the name has none. */
export function extensionOf(path: string): string {
  const name = baseName(path);
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}
