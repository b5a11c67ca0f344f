// The tree's state without a backend: path texts, entry order, change events patching the
// loaded lists, the rows a filter shows, and the icons of the rows and tabs.
import { describe, expect, it } from "vitest";
import type { DirEntry } from "../contracts/fs";
import { fileIcon } from "./fileIcons";
import { createFileTreeStore, sortEntries } from "./fileTreeStore";
import { baseName, isInside, joinPath, parentOf, relativeTo } from "./treePaths";
import { flattenTree } from "./treeRows";

const file = (path: string): DirEntry => ({ name: baseName(path), path, kind: "file", size: 1, mtime: 1 });
const dir = (path: string): DirEntry => ({ name: baseName(path), path, kind: "dir", size: null, mtime: 1 });

describe("tree paths", () => {
  it.each([
    ["/h/src/a.ts", "/h/src"],
    ["C:\\h\\a.ts", "C:\\h"],
    ["a.ts", null],
    ["/a.ts", null],
  ])("the parent of %s is %s", (path, parent) => expect(parentOf(path)).toBe(parent));

  it.each([
    ["/h", "n.md", "/h/n.md"],
    ["/h/", "n.md", "/h/n.md"],
    ["C:\\h\\docs", "n.md", "C:\\h\\docs\\n.md"],
    ["C:\\h\\", "n.md", "C:\\h\\n.md"],
  ])("joins %s and %s as %s", (folder, name, joined) => expect(joinPath(folder, name)).toBe(joined));

  it.each([
    ["/h/src/a", "/h/src", true],
    ["/h/src", "/h/src", true],
    ["/h/srcx/a", "/h/src", false],
    ["C:\\h\\src\\a", "C:\\h\\src", true],
    ["C:\\h\\srcx", "C:\\h\\src", false],
  ])("%s inside %s: %s", (path, folder, inside) => expect(isInside(path, folder)).toBe(inside));

  it.each([
    ["/h/src/a.ts", "/h", "src/a.ts"],
    ["/hx/a.ts", "/h", "/hx/a.ts"],
    ["/other/a.ts", "/h", "/other/a.ts"],
  ])("%s relative to %s is %s", (path, root, relative) => expect(relativeTo(path, root)).toBe(relative));
});

describe("file icons", () => {
  it.each([
    ["/h/App.TSX", "CodeXml"],
    ["/h/package.json", "FileBraces"],
    ["/h/ci.yml", "Braces"],
    ["/h/run.sh", "Terminal"],
    ["/h/.env", "FileCog"],
    ["/h/site.scss", "Hash"],
    ["/h/index.htm", "FileTypeCorner"],
    ["/h/logo.svg", "Image"],
    ["/h/Makefile", "FileText"],
    ["/h/notes.unknown", "FileText"],
    ["/h/v1.2/README", "FileText"],
  ])("%s shows %s", (path, icon) => expect(fileIcon(path).displayName).toBe(icon));
});

describe("fileTreeStore", () => {
  it("orders folders first, then names in the locale's order", () => {
    const sorted = sortEntries([file("/h/b.ts"), dir("/h/zeta"), file("/h/A.ts"), dir("/h/alpha"), file("/h/ä.ts")]);
    expect(sorted.map((e) => e.name)).toEqual(["alpha", "zeta", "A.ts", "ä.ts", "b.ts"]);
    // In order but for the last two, as a listing with one name out of place arrives.
    const nearly = sortEntries([dir("/h/alpha"), dir("/h/zeta"), file("/h/A.ts"), file("/h/b.ts"), file("/h/ä.ts")]);
    expect(nearly.map((e) => e.name)).toEqual(["alpha", "zeta", "A.ts", "ä.ts", "b.ts"]);
  });

  it("binding to a hive empties everything else", () => {
    const store = createFileTreeStore();
    store.getState().setBinding("h1", "/h");
    store.getState().setChildren("/h", [file("/h/a")]);
    store.getState().setExpanded("/h/src", true);
    store.getState().setFilter("x");
    store.getState().setBinding("h2", "/g");
    expect(store.getState()).toMatchObject({ hiveId: "h2", rootPath: "/g", childrenByPath: {}, expandedPaths: {}, filter: "" });
  });

  it.each([
    { name: "the same entries", next: [dir("/h/src"), file("/h/a.ts")], kept: true },
    { name: "a changed time", next: [dir("/h/src"), { ...file("/h/a.ts"), mtime: 2 }], kept: false },
    { name: "a changed size", next: [dir("/h/src"), { ...file("/h/a.ts"), size: 2 }], kept: false },
    { name: "a file become a folder", next: [dir("/h/src"), dir("/h/a.ts")], kept: false },
    { name: "one entry fewer", next: [dir("/h/src")], kept: false },
  ])("a listing with $name keeps the stored one: $kept", ({ next, kept }) => {
    const store = createFileTreeStore();
    store.getState().setBinding("h", "/h");
    store.getState().setChildren("/h", [dir("/h/src"), file("/h/a.ts")]);
    const before = store.getState();
    let notified = 0;
    store.subscribe(() => notified++);
    store.getState().setChildren("/h", next);
    expect(store.getState() === before).toBe(kept);
    expect(notified).toBe(kept ? 0 : 1);
    expect(store.getState().childrenByPath["/h"]).toEqual(next);
  });

  it("a listing of the root as it was still clears the root's error", () => {
    const store = createFileTreeStore();
    store.getState().setBinding("h", "/h");
    store.getState().setChildren("/h", [file("/h/a.ts")]);
    store.getState().setRootError("gone for a moment");
    store.getState().setChildren("/h", [file("/h/a.ts")]);
    expect(store.getState().rootError).toBeNull();
  });

  it.each([
    { event: { path: "/h/new.ts", kind: "create" }, answer: "/h", names: ["src", "a.ts", "new.ts"] },
    { event: { path: "/h/a.ts", kind: "create" }, answer: null, names: ["src", "a.ts"] },
    { event: { path: "/h/a.ts", kind: "remove" }, answer: "/h", names: ["src"] },
    { event: { path: "/h/src", kind: "rename" }, answer: "/h", names: ["a.ts"] },
    { event: { path: "/h/gone.ts", kind: "remove" }, answer: null, names: ["src", "a.ts"] },
    { event: { path: "/h/a.ts", kind: "modify" }, answer: null, names: ["src", "a.ts"] },
    { event: { path: "/h/src/deep.ts", kind: "create" }, answer: null, names: ["src", "a.ts"] },
    { event: { path: "rootless", kind: "create" }, answer: null, names: ["src", "a.ts"] },
  ] as const)("a $event.kind of $event.path answers $answer", ({ event, answer, names }) => {
    const store = createFileTreeStore();
    store.getState().setBinding("h", "/h");
    store.getState().setChildren("/h", [dir("/h/src"), file("/h/a.ts")]);
    expect(store.getState().onFsChange(event)).toBe(answer);
    expect(store.getState().childrenByPath["/h"]!.map((e) => e.name)).toEqual(names);
  });
});

describe("flattening", () => {
  const tree = {
    rootPath: "/h",
    childrenByPath: {
      "/h": [dir("/h/docs"), dir("/h/src"), file("/h/README.md")],
      "/h/docs": [dir("/h/docs/old"), file("/h/docs/guide.md")],
      "/h/docs/old": [file("/h/docs/old/thread.txt")],
      "/h/src": [file("/h/src/main.ts")],
    } as Record<string, DirEntry[]>,
    expandedPaths: { "/h/src": true } as Record<string, true>,
    filter: "",
    renaming: null,
  };
  const shown = (rows: ReturnType<typeof flattenTree>) => rows.map((r) => `${"  ".repeat(r.depth)}${r.name || `<${r.newEntry}>`}`);

  it("walks open folders only, one level deeper each time", () => {
    expect(shown(flattenTree(tree))).toEqual(["docs", "src", "  main.ts", "README.md"]);
  });

  it("shows matches with every folder on their way open, and the collapsed state again once cleared", () => {
    expect(shown(flattenTree({ ...tree, filter: "  READ " }))).toEqual(["docs", "  old", "    thread.txt", "README.md"]);
    expect(shown(flattenTree({ ...tree, filter: "nothing-like-it" }))).toEqual([]);
    expect(shown(flattenTree({ ...tree, filter: "" }))).toEqual(["docs", "src", "  main.ts", "README.md"]);
  });

  it("places the name input of a new entry first among its folder's rows", () => {
    const renaming = { path: "/h/src/__new__", kind: "new-file", parent: "/h/src" } as const;
    expect(shown(flattenTree({ ...tree, renaming }))).toEqual(["docs", "src", "  <new-file>", "  main.ts", "README.md"]);
    expect(flattenTree({ ...tree, renaming }).find((r) => r.newEntry)).toMatchObject({ isDir: false, depth: 1 });
  });

  it("shows nothing before the tree is bound", () => {
    expect(flattenTree({ ...tree, rootPath: null })).toEqual([]);
  });
});
