// The one-hunk patch that stages, unstages or discards a single hunk.
import type { GitDiffHunk, GitStatusEntry } from "../../../contracts/git";
import { isEndOfFileMarker } from "./diffRows";

const NO_NEWLINE_MARKER = "\\ No newline at end of file\n";

function range(start: number, count: number): string {
  return count === 1 ? `${start}` : `${start},${count}`;
}

/**
 * A unified diff of `hunk` alone. Each line ends the patch's own line; where the file's
 * line has no newline, git's "\ No newline at end of file" marker follows it, so the patch
 * says of the file's end exactly what the diff said ("\r\n" endings stay as they are).
 */
export function buildHunkPatch(hunk: GitDiffHunk, status: GitStatusEntry["status"], newPath: string, oldPath: string | null): string {
  const next = newPath.replaceAll("\\", "/");
  const old = (oldPath ?? newPath).replaceAll("\\", "/");
  const head = [`diff --git a/${old} b/${next}`];
  if (status === "added" || status === "untracked") head.push("--- /dev/null", `+++ b/${next}`);
  else if (status === "deleted") head.push(`--- a/${old}`, "+++ /dev/null");
  else head.push(`--- a/${old}`, `+++ b/${next}`);
  head.push(`@@ -${range(hunk.old_start, hunk.old_lines)} +${range(hunk.new_start, hunk.new_lines)} @@`);

  let body = "";
  for (const line of hunk.lines) {
    if (isEndOfFileMarker(line)) {
      body += NO_NEWLINE_MARKER;
      continue;
    }
    const sign = line.kind === "add" ? "+" : line.kind === "del" ? "-" : " ";
    body += sign + line.content + (line.content.endsWith("\n") ? "" : "\n");
  }
  return `${head.join("\n")}\n${body}`;
}
