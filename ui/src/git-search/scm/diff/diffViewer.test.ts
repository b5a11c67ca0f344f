import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { GitDiffFile } from "../../../contracts/git";
import { installFakeHost } from "../../../testing/fakeHost";
import { changeConcernsDiff } from "./diffWatch";
import { diffKey, type DiffParams } from "./diffTypes";
import { fileOfDiff, useDiffViewerStore } from "./diffViewerStore";
import { openDiff } from "../../../shell/grid/paneCommands";
import { applyHunkAction, hunkActionsOf } from "./hunkActions";

const file = (new_path: string | null, old_path: string | null = new_path): GitDiffFile => ({
  new_path, old_path, status: "modified", binary: false,
  hunks: [{ old_start: 1, old_lines: 1, new_start: 1, new_lines: 1, header: "@@ -1 +1 @@\n", lines: [{ kind: "del", content: "a\n" }, { kind: "add", content: "b\n" }] }],
});
const params = (over: Partial<DiffParams> = {}): DiffParams => ({ hiveId: "h", root: "/r", file: "a.txt", oldPath: null, from: "index", to: "workdir", ...over });

beforeEach(() => useDiffViewerStore.setState({ entries: {}, layoutByHive: {} }));
afterEach(() => {
  delete window.__QUELLORN__;
});

describe("diff viewer store", () => {
  it("keys a diff by its sides, or by its commits when both are given", () => {
    expect(diffKey(params())).toBe("/r:a.txt:index->workdir");
    expect(diffKey(params({ commitA: "c1", commitB: "c2" }))).toBe("/r:a.txt:c1->c2");
  });

  it("takes the file by its new path, else by its old path", () => {
    expect(fileOfDiff({ files: [file("b.txt"), file("a.txt")] }, "a.txt")?.new_path).toBe("a.txt");
    expect(fileOfDiff({ files: [file(null, "a.txt")] }, "a.txt")?.old_path).toBe("a.txt");
    expect(fileOfDiff({ files: [file("b.txt")] }, "a.txt")).toBeNull();
  });

  it("shares one entry between panes of a key, fetches again after an error, and drops it with the last pane", async () => {
    let fail = true;
    const host = installFakeHost({ git_diff: () => { if (fail) throw { code: "other", message: "busy" }; return { files: [file("a.txt")] }; } });
    const store = useDiffViewerStore.getState();
    const key = diffKey(params());
    await store.open(params());
    expect(useDiffViewerStore.getState().entries[key]?.error).toEqual({ code: "other", message: "busy" });
    fail = false;
    await store.open(params());
    await store.open(params());
    expect(host.callsOf("git_diff")).toEqual(Array(2).fill({ root: "/r", opts: { from: "index", to: "workdir", file: "a.txt" } }));
    expect(useDiffViewerStore.getState().entries[key]?.file?.new_path).toBe("a.txt");
    store.close(key);
    store.close(key);
    expect(useDiffViewerStore.getState().entries[key]).toBeDefined();
    store.close(key);
    expect(useDiffViewerStore.getState().entries[key]).toBeUndefined();
  });

  it("reads a hive's layout once, defaults to side by side, and keeps a choice when saving it fails", async () => {
    const host = installFakeHost({ diff_prefs_get: (a) => (a.hiveId === "in" ? { hive_id: "in", layout: "inline" } : null), diff_prefs_set: () => { throw { kind: "db" }; } });
    const store = useDiffViewerStore.getState();
    expect([await store.loadLayout("in"), await store.loadLayout("in"), await store.loadLayout("new")]).toEqual(["inline", "inline", "side-by-side"]);
    expect(host.callsOf("diff_prefs_get").length).toBe(2);
    await store.setLayout("new", "inline");
    expect(useDiffViewerStore.getState().layoutByHive.new).toBe("inline");
  });
});

describe("hunk actions", () => {
  it.each([
    ["staged changes (HEAD to index)", params({ from: "head", to: "index" }), ["unstage"]],
    ["changes of the work folder over the index", params({ from: "index", to: "workdir" }), ["stage", "discard"]],
    ["everything over HEAD", params({ from: "head", to: "workdir" }), ["stage", "discard"]],
    ["two commits", params({ commitA: "c1", commitB: "c2" }), []],
  ])("%s", (_what, p, actions) => {
    expect(hunkActionsOf(p)).toEqual(actions);
  });

  it.each([
    ["stage", { cached: true, reverse: false }],
    ["unstage", { cached: true, reverse: true }],
    ["discard", { cached: false, reverse: true }],
  ] as const)("%s applies the hunk's patch with %o", async (action, options) => {
    const host = installFakeHost({ git_apply_patch: () => null });
    await applyHunkAction("/r", file("a.txt"), 0, action);
    expect(host.callsOf("git_apply_patch")).toEqual([
      { root: "/r", patch: "diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n@@ -1 +1 @@\n-a\n+b\n", ...options },
    ]);
  });
});

describe("which changes refresh an open diff", () => {
  it.each([
    ["the file itself", "/r/src/a.txt", params({ file: "src/a.txt" }), true],
    ["a longer name that ends alike", "/r/src/ba.txt", params({ file: "a.txt" }), false],
    ["the old name of a rename", "/r/old.txt", params({ oldPath: "old.txt" }), true],
    ["git's index, after staging from a terminal", "/r/.git/index", params(), true],
    ["another file", "/r/b.txt", params(), false],
    ["a file named like git's folder", "/r/x.git", params(), false],
    ["the watched folder itself, when more changed than the watch could hold", "/r", params(), true],
    ["anything, for a diff between commits", "/r/a.txt", params({ commitA: "c1", commitB: "c2" }), false],
  ])("%s", (_what, path, p, expected) => {
    expect(changeConcernsDiff(path, p)).toBe(expected);
  });
});

describe("the diff pane a row opens", () => {
  it("gives a file's staged diff and its work-folder diff panes of their own beside the changes, and focuses one already open", () => {
    type Added = { id: string; title?: string; params?: unknown; position?: unknown };
    const added: Added[] = [{ id: "h:source-control:0" }];
    let focused = "";
    const api = {
      get panels() {
        return added;
      },
      getPanel: (id: string) => (added.some((p) => p.id === id) ? { id, api: { setActive: () => void (focused = id) } } : undefined),
      addPanel: (p: Added) => void added.push(p),
    };
    const row = { root: "/r", path: "src/a.ts", oldPath: null };
    openDiff(api as never, "h", { ...row, from: "head", to: "index" });
    openDiff(api as never, "h", { ...row, from: "index", to: "workdir" });
    openDiff(api as never, "h", row);
    openDiff(api as never, "h", { ...row, from: "head", to: "index" });
    expect(added.slice(1).map((p) => p.position)).toEqual([
      { referencePanel: "h:source-control:0", direction: "right" },
      { referencePanel: "h:diff:src/a.ts:head->index", direction: "within" },
      { referencePanel: "h:diff:src/a.ts:head->index", direction: "within" },
    ]);
    expect(added.slice(1).map((p) => [p.id, p.title, p.params])).toEqual([
      ["h:diff:src/a.ts:head->index", "Δ a.ts (staged)", { hiveId: "h", root: "/r", file: "src/a.ts", oldPath: null, from: "head", to: "index" }],
      ["h:diff:src/a.ts:index->workdir", "Δ a.ts", { hiveId: "h", root: "/r", file: "src/a.ts", oldPath: null, from: "index", to: "workdir" }],
      ["h:diff:src/a.ts", "Δ a.ts", { hiveId: "h", root: "/r", file: "src/a.ts", oldPath: null, from: "head", to: "workdir" }],
    ]);
    expect(focused).toBe("h:diff:src/a.ts:head->index");
  });
});
