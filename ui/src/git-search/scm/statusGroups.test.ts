import { describe, expect, it } from "vitest";
import type { GitStatus, GitStatusEntry } from "../../contracts/git";
import { diffSidesOf, FIRST_SCREEN_ROWS, rowLabel, splitPath, stageAllPaths, statusGroups, unstageAllPaths } from "./statusGroups";

const modified = (path: string): GitStatusEntry => ({ path, status: "modified" });

describe("status groups", () => {
  it("shows the groups that have entries in panel order, 200 rows each and the rest counted", () => {
    const status: GitStatus = {
      changes: Array.from({ length: 250 }, (_, i) => modified(`f${i}.txt`)),
      staged: [modified("f0.txt")],
      untracked: [],
    };
    const groups = statusGroups(status);
    expect(groups.map((g) => [g.kind, g.title, g.entries.length, g.shown.length, g.hidden])).toEqual([
      ["staged", "Staged", 1, 1, 0],
      ["changes", "Changes", 250, 200, 50],
    ]);
    expect(groups[1]!.shown.at(-1)!.path).toBe("f199.txt");
  });

  it.each([
    { sizes: [3, 500, 10], first: [3, 57, 0] },
    { sizes: [0, 20, 30], first: [20, 30] },
    { sizes: [0, 0, 80], first: [60] },
    { sizes: [60, 1, 0], first: [60, 0] },
  ])("draws the first screen of rows at once, shared down the groups: $sizes gives $first", ({ sizes, first }) => {
    const [staged, changes, untracked] = sizes.map((n, g) => Array.from({ length: n }, (_, i) => modified(`g${g}/f${i}.txt`)));
    const groups = statusGroups({ staged: staged!, changes: changes!, untracked: untracked! });
    expect(FIRST_SCREEN_ROWS).toBe(60);
    expect(groups.map((g) => g.firstRows)).toEqual(first);
  });

  it("stages the changed files and then the untracked ones, and unstages the staged ones", () => {
    const status: GitStatus = { changes: [modified("b"), modified("a")], staged: [modified("s")], untracked: [{ path: "u", status: "untracked" }] };
    expect(stageAllPaths(status)).toEqual(["b", "a", "u"]);
    expect(unstageAllPaths(status)).toEqual(["s"]);
  });

  it.each([
    ["staged", { from: "head", to: "index" }],
    ["changes", { from: "index", to: "workdir" }],
    ["untracked", { from: "head", to: "workdir" }],
  ] as const)("a row of %s opens the diff where its hunks can be acted on", (kind, sides) => {
    expect(diffSidesOf(kind)).toEqual(sides);
  });

  it.each([
    ["src/app/main.ts", { folder: "src/app/", name: "main.ts" }],
    ["main.ts", { folder: "", name: "main.ts" }],
    ["dir\\win.txt", { folder: "dir\\", name: "win.txt" }],
  ])("splits %s into folder and name", (path, parts) => {
    expect(splitPath(path)).toEqual(parts);
  });

  it("names a rename by both paths for screen readers", () => {
    expect(rowLabel({ path: "new.ts", status: "renamed", old_path: "old.ts" })).toBe("old.ts → new.ts, renamed, click to open diff");
    expect(rowLabel(modified("a.ts"))).toBe("a.ts, modified, click to open diff");
  });
});
