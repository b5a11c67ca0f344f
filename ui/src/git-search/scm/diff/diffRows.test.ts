import { describe, expect, it } from "vitest";
import type { GitDiffHunk, GitDiffLine } from "../../../contracts/git";
import { inlineRows, limitHunks, sideBySideRows } from "./diffRows";
import { wordDiff } from "./wordDiff";

const line = (kind: GitDiffLine["kind"], content: string): GitDiffLine => ({ kind, content });
const hunk = (old_start: number, new_start: number, lines: GitDiffLine[]): GitDiffHunk => ({
  old_start, old_lines: 0, new_start, new_lines: 0, header: "@@ x @@\n", lines,
});
const EOF_MARK = line("ctx", "\n\\ No newline at end of file\n");

describe("diff rows", () => {
  it("numbers inline rows from the hunk's starts, pairs equal runs, and folds the end-of-file marker into its line", () => {
    const rows = inlineRows(hunk(10, 20, [line("ctx", "a\n"), line("del", "b\n"), line("add", "B\n"), line("ctx", "c"), EOF_MARK]));
    expect(rows.map((r) => [r.kind, r.oldNo, r.newNo, r.text, r.partner, r.noNewline])).toEqual([
      ["ctx", 10, 20, "a", null, false],
      ["del", 11, null, "b", "B", false],
      ["add", null, 21, "B", "b", false],
      ["ctx", 12, 22, "c", null, true],
    ]);
  });

  it("lays two deleted and three added lines side by side in three rows without word highlighting", () => {
    const rows = sideBySideRows(hunk(1, 1, [line("del", "a\n"), line("del", "b\n"), line("add", "x\n"), line("add", "y\n"), line("add", "z\n"), line("ctx", "k\n")]));
    expect(rows.map((r) => [r.left && [r.left.no, r.left.text], r.right && [r.right.no, r.right.text], r.words])).toEqual([
      [[1, "a"], [1, "x"], false],
      [[2, "b"], [2, "y"], false],
      [null, [3, "z"], false],
      [[3, "k"], [4, "k"], false],
    ]);
    const paired = sideBySideRows(hunk(1, 1, [line("del", "a\n"), line("add", "b\n")]));
    expect(paired.map((r) => r.words)).toEqual([true]);
  });

  it("shows the first 5000 lines across hunks, cutting the hunk that crosses the limit and leaving later ones out", () => {
    const lines = (n: number) => Array.from({ length: n }, (_, i) => line("add", `${i}\n`));
    const hunks = [hunk(1, 1, lines(3000)), hunk(1, 4000, [...lines(2999), EOF_MARK, ...lines(1)]), hunk(1, 9000, lines(1000))];
    const limited = limitHunks(hunks, 5000);
    expect([limited.total, limited.cut, limited.shown.map((s) => [s.index, s.hunk.lines.length])]).toEqual([7000, true, [[0, 3000], [1, 2000]]]);
    expect(limitHunks(hunks, Infinity).shown.map((s) => s.hunk)).toEqual(hunks);
  });
});

describe("word diff", () => {
  it.each([
    ["equal texts", "same", "same", [{ kind: "eq", text: "same" }]],
    ["two empty texts", "", "", []],
    ["one changed word", "let a = 1;", "let b = 1;", [{ kind: "eq", text: "let " }, { kind: "del", text: "a" }, { kind: "add", text: "b" }, { kind: "eq", text: " = 1;" }]],
    ["a line over 400 characters", "x".repeat(401), "y", null],
  ])("%s", (_what, a, b, expected) => {
    expect(wordDiff(a, b)).toEqual(expected);
  });
});
