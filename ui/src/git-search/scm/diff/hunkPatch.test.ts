import { describe, expect, it } from "vitest";
import type { GitDiffHunk, GitDiffLine } from "../../../contracts/git";
import { buildHunkPatch } from "./hunkPatch";

const ctx = (content: string): GitDiffLine => ({ kind: "ctx", content });
const add = (content: string): GitDiffLine => ({ kind: "add", content });
const del = (content: string): GitDiffLine => ({ kind: "del", content });
// What the backend hands on for git's end-of-file marker.
const EOF_MARK = ctx("\n\\ No newline at end of file\n");

const hunk = (old_start: number, old_lines: number, new_start: number, new_lines: number, lines: GitDiffLine[]): GitDiffHunk => ({
  old_start, old_lines, new_start, new_lines, header: `@@ -${old_start},${old_lines} +${new_start},${new_lines} @@ fn()\n`, lines,
});

describe("one-hunk patches", () => {
  it.each([
    [
      "a modified file, with the hunk's function text left out",
      hunk(3, 3, 3, 3, [ctx("a\n"), del("b\n"), add("B\n"), ctx("c\n")].slice(0, 4)), "modified", "src/x.txt", null,
      "diff --git a/src/x.txt b/src/x.txt\n--- a/src/x.txt\n+++ b/src/x.txt\n@@ -3,3 +3,3 @@\n a\n-b\n+B\n c\n",
    ],
    [
      "a one-line hunk and an empty side",
      hunk(1, 0, 1, 1, [add("new\n")]), "added", "n.txt", null,
      "diff --git a/n.txt b/n.txt\n--- /dev/null\n+++ b/n.txt\n@@ -1,0 +1 @@\n+new\n",
    ],
    [
      "a deleted file",
      hunk(1, 2, 0, 0, [del("x\n"), del("y\n")]), "deleted", "gone.txt", null,
      "diff --git a/gone.txt b/gone.txt\n--- a/gone.txt\n+++ /dev/null\n@@ -1,2 +0,0 @@\n-x\n-y\n",
    ],
    [
      "a rename with backslashes in its paths",
      hunk(1, 1, 1, 1, [del("a\n"), add("b\n")]), "renamed", "dir\\new.txt", "dir\\old.txt",
      "diff --git a/dir/old.txt b/dir/new.txt\n--- a/dir/old.txt\n+++ b/dir/new.txt\n@@ -1 +1 @@\n-a\n+b\n",
    ],
    [
      "Windows line endings, kept as they are",
      hunk(1, 1, 1, 1, [del("a\r\n"), add("b\r\n")]), "modified", "w.txt", null,
      "diff --git a/w.txt b/w.txt\n--- a/w.txt\n+++ b/w.txt\n@@ -1 +1 @@\n-a\r\n+b\r\n",
    ],
  ])("%s", (_what, h, status, newPath, oldPath, expected) => {
    expect(buildHunkPatch(h, status as never, newPath, oldPath)).toBe(expected);
  });

  it.each([
    [
      "a line added after a last line without newline",
      hunk(1, 2, 1, 3, [ctx("one\n"), del("two"), EOF_MARK, add("two\n"), add("three\n")]),
      "@@ -1,2 +1,3 @@\n one\n-two\n\\ No newline at end of file\n+two\n+three\n",
    ],
    [
      "a last line changed, neither side ending in a newline",
      hunk(2, 1, 2, 1, [del("old"), EOF_MARK, add("new"), EOF_MARK]),
      "@@ -2 +2 @@\n-old\n\\ No newline at end of file\n+new\n\\ No newline at end of file\n",
    ],
    [
      "a newline taken away from the last line",
      hunk(1, 1, 1, 1, [del("end\n"), add("end"), EOF_MARK]),
      "@@ -1 +1 @@\n-end\n+end\n\\ No newline at end of file\n",
    ],
  ])("keeps the end-of-file marker after its line: %s", (_what, h, body) => {
    expect(buildHunkPatch(h, "modified", "f.txt", null)).toBe(`diff --git a/f.txt b/f.txt\n--- a/f.txt\n+++ b/f.txt\n${body}`);
  });
});
