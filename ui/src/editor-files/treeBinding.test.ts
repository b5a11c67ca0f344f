// The tree bound to a hive through a fake host that keeps a small folder in memory: the
// stored open folders, toggling, revealing, change events and the file operations.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DirEntry } from "../contracts/fs";
import { appBus } from "../shell/appBus";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { fileTreeStoreFor } from "./fileTreeStore";
import { deleteEntries, deleteQuestion, dropInto, startNewEntry, startRename, submitName } from "./treeActions";
import { acquireTreeBinding, RELOAD_DELAY_MS, revealInTree, toggleFolder } from "./treeBinding";
import { baseName, parentOf } from "./treePaths";

// Conditions, not delays: a loaded machine may take longer than the default second.
const waitFor = <T>(check: () => T) => vi.waitFor(check, { timeout: 5000 });

let hiveSeq = 0;
let hive: string;
let host: FakeHost;
/** The folder on "disk": path → "dir" or "file". */
let disk: Map<string, "dir" | "file">;
let folds: { hive_id: string; path: string; expanded: boolean }[];

const listing = (folder: string): DirEntry[] =>
  [...disk].filter(([p]) => parentOf(p) === folder).map(([path, kind]) => ({ name: baseName(path), path, kind, size: null, mtime: 1 }));

function install() {
  host = installFakeHost({
    fs_register_hive_root: ({ root }) => root,
    fs_read_dir: ({ path }) => {
      if (disk.get(String(path)) !== "dir") throw { code: "not_found" };
      return listing(String(path));
    },
    fs_watch: () => null,
    fs_unwatch: () => true,
    file_tree_state_list: () => folds,
    file_tree_state_set: ({ path, expanded }) => {
      folds = folds.filter((f) => f.path !== path);
      if (expanded) folds.push({ hive_id: hive, path: String(path), expanded: true });
      return null;
    },
    fs_create_file: ({ path }) => (disk.set(String(path), "file"), null),
    fs_create_dir: ({ path }) => (disk.set(String(path), "dir"), null),
    fs_rename: ({ from, to }) => {
      const kind = disk.get(String(from));
      if (!kind) throw { code: "not_found" };
      disk.delete(String(from));
      disk.set(String(to), kind);
      return null;
    },
    fs_delete: ({ path }) => (disk.delete(String(path)), null),
  });
}

const store = () => fileTreeStoreFor(hive);
const names = (folder: string) => store().getState().childrenByPath[folder]?.map((e) => e.name);
const settle = () => waitFor(() => expect(store().getState().rootPath).toBe("/h"));

beforeEach(() => {
  hive = `hive-${++hiveSeq}`;
  disk = new Map([
    ["/h", "dir"],
    ["/h/a", "dir"],
    ["/h/a/b", "dir"],
    ["/h/a/b/deep.ts", "file"],
    ["/h/docs", "dir"],
    ["/h/README.md", "file"],
  ]);
  folds = [];
  install();
});

afterEach(() => {
  vi.useRealTimers();
  delete window.__QUELLORN__;
});

describe("binding a tree", () => {
  it("registers the folder, loads it, and opens the stored folders parents first", async () => {
    folds = [
      { hive_id: hive, path: "/h/a/b", expanded: true },
      { hive_id: hive, path: "/h/a", expanded: true },
    ];
    const release = acquireTreeBinding(hive, "/h");
    await waitFor(() => expect(names("/h/a/b")).toEqual(["deep.ts"]));
    expect(host.callsOf("fs_register_hive_root")).toEqual([{ hiveId: hive, root: "/h" }]);
    expect(host.callsOf("fs_read_dir").map((a) => a.path).slice(0, 3)).toEqual(["/h", "/h/a", "/h/a/b"]);
    expect(host.callsOf("fs_watch")).toEqual([{ handle: `file-tree:${hive}`, path: "/h" }]);
    // The watch walks the whole tree: it is asked for after the first level was read.
    const order = host.calls.map((c) => c.name);
    expect(order.indexOf("fs_watch")).toBeGreaterThan(order.indexOf("fs_read_dir"));
    expect(store().getState().expandedPaths).toEqual({ "/h/a": true, "/h/a/b": true });
    release();
    await waitFor(() => expect(host.callsOf("fs_unwatch")).toEqual([{ handle: `file-tree:${hive}` }]));
    // Unwatched lists go stale: a tree opened later shows none of them before its own listing.
    expect(store().getState()).toMatchObject({ rootPath: null, childrenByPath: {}, expandedPaths: {} });
  });

  it("roots the tree where the sandbox resolved the folder", async () => {
    host.handlers.fs_register_hive_root = () => "/h";
    const release = acquireTreeBinding(hive, "/link-to-h/");
    await settle();
    expect(names("/h")).toEqual(["a", "docs", "README.md"]);
    release();
  });

  it("shares one watch between the trees of a hive until the last one goes", async () => {
    const first = acquireTreeBinding(hive, "/h");
    const second = acquireTreeBinding(hive, "/h");
    await settle();
    first();
    await new Promise((r) => setTimeout(r, 0));
    expect(host.callsOf("fs_unwatch")).toEqual([]);
    second();
    await waitFor(() => expect(host.callsOf("fs_unwatch")).toHaveLength(1));
    expect(host.callsOf("fs_watch")).toHaveLength(1);
  });

  it("patches the lists at once and reloads a changed folder 200 ms after its last change", async () => {
    const release = acquireTreeBinding(hive, "/h");
    await settle();
    await waitFor(() => expect(host.listenerCount("fs:change")).toBe(1));
    // The root is read again once the watch runs, for what changed before it did.
    await waitFor(() => expect(host.callsOf("fs_read_dir").filter((a) => a.path === "/h")).toHaveLength(2));
    vi.useFakeTimers();
    const reads = () => host.callsOf("fs_read_dir").length;
    const before = reads();

    disk.set("/h/new-dir", "dir");
    host.emit("fs:change", { handle: `file-tree:${hive}`, path: "/h/new-dir", kind: "create" });
    expect(store().getState().childrenByPath["/h"]!.find((e) => e.name === "new-dir")?.kind).toBe("file");
    disk.delete("/h/README.md");
    host.emit("fs:change", { handle: `file-tree:${hive}`, path: "/h/README.md", kind: "remove" });
    expect(names("/h")).not.toContain("README.md");
    host.emit("fs:change", { handle: `file-tree:${hive}`, path: "/h/unloaded/x", kind: "create" });
    host.emit("fs:change", { handle: "someone-else", path: "/h/other", kind: "create" });

    vi.advanceTimersByTime(RELOAD_DELAY_MS - 1);
    expect(reads()).toBe(before);
    vi.advanceTimersByTime(1);
    expect(host.callsOf("fs_read_dir").slice(before)).toEqual([{ path: "/h", opts: { include_hidden: false } }]);
    vi.useRealTimers();
    await waitFor(() => expect(store().getState().childrenByPath["/h"]!.find((e) => e.name === "new-dir")?.kind).toBe("dir"));
    expect(names("/h")).not.toContain("other");
    release();
  });

  it("reads every loaded folder again when the watch reports a change of the hive folder itself", async () => {
    folds = [{ hive_id: hive, path: "/h/a", expanded: true }];
    const release = acquireTreeBinding(hive, "/h");
    await waitFor(() => expect(names("/h/a")).toEqual(["b"]));
    await waitFor(() => expect(host.callsOf("fs_read_dir").filter((a) => a.path === "/h/a")).toHaveLength(2));
    const before = host.callsOf("fs_read_dir").length;
    disk.set("/h/a/new.ts", "file");
    disk.set("/h/top.ts", "file");
    host.emit("fs:change", { handle: `file-tree:${hive}`, path: "/h", kind: "other" });
    await waitFor(() => expect(names("/h/a")).toEqual(["b", "new.ts"]));
    await waitFor(() => expect(names("/h")).toContain("top.ts"));
    expect(host.callsOf("fs_read_dir").slice(before).map((a) => a.path).sort()).toEqual(["/h", "/h/a"]);
    release();
  });

  it("toggles a folder, loading it once and storing its state", async () => {
    const release = acquireTreeBinding(hive, "/h");
    await settle();
    await toggleFolder(hive, "/h/a");
    expect(names("/h/a")).toEqual(["b"]);
    await toggleFolder(hive, "/h/a");
    await toggleFolder(hive, "/h/a");
    expect(host.callsOf("fs_read_dir").filter((a) => a.path === "/h/a")).toHaveLength(1);
    expect(host.callsOf("file_tree_state_set")).toEqual([
      { hiveId: hive, path: "/h/a", expanded: true },
      { hiveId: hive, path: "/h/a", expanded: false },
      { hiveId: hive, path: "/h/a", expanded: true },
    ]);
    release();
  });

  it("reveals a file by opening the folders on its way and asks the list to scroll there", async () => {
    const release = acquireTreeBinding(hive, "/h");
    await settle();
    const scrolled: string[] = [];
    const off = appBus.on("file-tree.scroll-to", ({ path }) => scrolled.push(path));
    await revealInTree(hive, "/h/a/b/deep.ts");
    await revealInTree(hive, "/elsewhere/x.ts");
    off();
    expect(store().getState()).toMatchObject({
      expandedPaths: { "/h/a": true, "/h/a/b": true },
      selection: { "/h/a/b/deep.ts": true },
      focused: "/h/a/b/deep.ts",
    });
    expect(scrolled).toEqual(["/h/a/b/deep.ts"]);
    release();
  });
});

describe("file operations of the tree", () => {
  it("creates a file in a folder, shows it and opens it in the editor", async () => {
    const release = acquireTreeBinding(hive, "/h");
    await settle();
    const opened: string[] = [];
    const off = appBus.on("editor.openFile", ({ filePath }) => opened.push(filePath));
    startNewEntry(hive, "/h/docs", "new-file");
    expect(store().getState().renaming).toEqual({ path: "/h/docs/__new__", kind: "new-file", parent: "/h/docs" });
    await waitFor(() => expect(names("/h/docs")).toEqual([]));
    expect(host.callsOf("file_tree_state_set")).toEqual([{ hiveId: hive, path: "/h/docs", expanded: true }]);
    await submitName(hive, " notes.md ");
    off();
    expect(host.callsOf("fs_create_file")).toEqual([{ path: "/h/docs/notes.md" }]);
    expect(names("/h/docs")).toEqual(["notes.md"]);
    expect(opened).toEqual(["/h/docs/notes.md"]);
    expect(store().getState().renaming).toBeNull();
    release();
  });

  it("creates a folder without creating its parents", async () => {
    const release = acquireTreeBinding(hive, "/h");
    await settle();
    startNewEntry(hive, "/h", "new-folder");
    await submitName(hive, "lib");
    expect(host.callsOf("fs_create_dir")).toEqual([{ path: "/h/lib", recursive: false }]);
    expect(store().getState().childrenByPath["/h"]!.find((e) => e.name === "lib")?.kind).toBe("dir");
    release();
  });

  it.each([
    ["the same name", "README.md"],
    ["spaces", "   "],
  ])("renaming to %s sends nothing", async (_, name) => {
    const release = acquireTreeBinding(hive, "/h");
    await settle();
    startRename(hive, "/h/README.md");
    await submitName(hive, name);
    expect(host.callsOf("fs_rename")).toEqual([]);
    release();
  });

  it("renames in place and moves into another folder", async () => {
    const release = acquireTreeBinding(hive, "/h");
    await settle();
    startRename(hive, "/h/README.md");
    await submitName(hive, "INTRO.md");
    expect(names("/h")).toEqual(["a", "docs", "INTRO.md"]);
    await dropInto(hive, "/h/INTRO.md", "/h/docs");
    expect(names("/h")).toEqual(["a", "docs"]);
    expect(names("/h/docs")).toEqual(["INTRO.md"]);
    release();
  });

  it.each([
    ["a folder onto a folder inside it", "/h/a", "/h/a/b"],
    ["a folder onto itself", "/h/a", "/h/a"],
    ["a file onto its own folder", "/h/README.md", "/h"],
  ])("dropping %s does nothing", async (_, dragged, target) => {
    await dropInto(hive, dragged, target);
    expect(host.callsOf("fs_rename")).toEqual([]);
  });

  it("a failed rename leaves the tree as it was", async () => {
    const release = acquireTreeBinding(hive, "/h");
    await settle();
    vi.spyOn(console, "error").mockImplementation(() => {});
    host.handlers.fs_rename = () => { throw { code: "already_exists" }; };
    startRename(hive, "/h/README.md");
    await submitName(hive, "docs");
    expect(names("/h")).toEqual(["a", "docs", "README.md"]);
    release();
  });

  it("asks about one name or a count, and moves every selected entry to the trash", async () => {
    const release = acquireTreeBinding(hive, "/h");
    await settle();
    expect(deleteQuestion(["/h/README.md"])).toBe("Delete README.md?");
    expect(deleteQuestion(["/h/a", "/h/docs", "/h/README.md"])).toBe("Delete 3 items?");
    await deleteEntries(hive, ["/h/a", "/h/docs", "/h/README.md"]);
    expect(host.callsOf("fs_delete").map((a) => a.path).sort()).toEqual(["/h/README.md", "/h/a", "/h/docs"]);
    expect(names("/h")).toEqual([]);
    release();
  });
});
