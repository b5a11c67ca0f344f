// Where a worker's terminal starts: its slot's working folder, given relative to the hive
// folder (or as an absolute path inside it). The folder is resolved by its text alone; the
// backend checks the real path against the hive's root again when the session starts.
import { trimWhiteSpace } from "../../contracts/text";

export type WorkingFolder = { ok: true; path: string } | { ok: false; error: string };

function segments(path: string): string[] {
  return path.split("/").filter((part) => part !== "" && part !== ".");
}

/** `folder` resolved against the hive folder `root`; refused when it leads outside it. */
export function resolveWorkingFolder(root: string, folder: string | null | undefined): WorkingFolder {
  const wanted = trimWhiteSpace(folder ?? "");
  if (wanted === "") return { ok: true, path: root };
  if (!root.startsWith("/")) return { ok: false, error: `the working folder "${wanted}" needs a hive folder to start from` };
  const base = segments(root);
  const resolved = wanted.startsWith("/") ? [] : [...base];
  for (const part of segments(wanted)) {
    if (part === "..") resolved.pop();
    else resolved.push(part);
  }
  const inside = resolved.length >= base.length && base.every((part, i) => resolved[i] === part);
  if (!inside) return { ok: false, error: `the working folder "${wanted}" is outside the hive folder ${root}` };
  return { ok: true, path: `/${resolved.join("/")}` };
}
