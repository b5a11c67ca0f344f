// Paths of quick open: kept relative to the hive folder with "/" separators, and made
// absolute again (in the folder's own separator) when a file is opened.

/** `path` relative to `root`, "" for the root itself, null when it lies outside. */
export function hiveRelativePath(root: string, path: string): string | null {
  const base = root.replaceAll("\\", "/").replace(/\/+$/, "");
  const full = path.replaceAll("\\", "/");
  if (full === base) return "";
  return full.startsWith(`${base}/`) ? full.slice(base.length + 1) : null;
}

/** `path` under `root`; an absolute path is answered unchanged, no root answers null. */
export function toAbsoluteHivePath(root: string | null, path: string): string | null {
  if (!root) return null;
  if (/^[A-Za-z]:[\\/]/.test(path) || path.startsWith("/") || path.startsWith("\\")) return path;
  const separator = root.includes("\\") ? "\\" : "/";
  const relative = separator === "\\" ? path.replaceAll("/", "\\") : path;
  const trimmed = root.endsWith(separator) ? root.slice(0, -1) : root;
  return `${trimmed}${separator}${relative}`;
}
