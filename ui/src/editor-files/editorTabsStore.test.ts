// The tabs of editor panes: which tab becomes active when others close, the recently
// closed list, what is stored after each change, and where an opened file goes.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { appBus, type AppBusEvents } from "../shell/appBus";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { pendingCursor, pendingFocus } from "./editorBuffers";
import { paneMounted, routeOpenFile, setFocusedEditorPane } from "./editorRouting";
import { RECENTLY_CLOSED_LIMIT, useEditorTabsStore } from "./editorTabsStore";

let host: FakeHost;
const tabs = () => useEditorTabsStore.getState();
const pane = (id = "h:editor:0") => tabs().byPane[id]!;

function openAll(files: string[], paneId = "h:editor:0") {
  for (const f of files) tabs().open(paneId, f);
}

beforeEach(() => {
  host = installFakeHost({ editor_tabs_replace_pane: () => null });
  useEditorTabsStore.setState({ byPane: {}, hydrated: false });
  useOpenHivesStore.setState({ currentHiveId: "h" });
  setFocusedEditorPane(null);
});

afterEach(() => {
  delete window.__QUELLORN__;
});

describe("editorTabsStore", () => {
  it.each([
    { files: ["a", "b", "c"], activate: "b", close: "b", active: "c" },
    { files: ["a", "b", "c"], activate: "c", close: "c", active: "b" },
    { files: ["a", "b", "c"], activate: "c", close: "a", active: "c" },
    { files: ["a"], activate: "a", close: "a", active: null },
  ])("closing $close of $files while $activate is active leaves $active active", ({ files, activate, close, active }) => {
    openAll(files);
    tabs().setActive("h:editor:0", activate);
    tabs().close("h:editor:0", close);
    expect(pane().active).toBe(active);
    expect(pane().recentlyClosed).toEqual([close]);
  });

  it("opening a file that is a tab only activates it", () => {
    openAll(["a", "b", "c", "a"]);
    expect(pane()).toMatchObject({ tabs: ["a", "b", "c"], active: "a" });
  });

  it("keeps the ten most recently closed and reopens the newest one not open", () => {
    const files = Array.from({ length: 11 }, (_, i) => `f${i}`);
    openAll(files);
    for (const f of files) tabs().close("h:editor:0", f);
    expect(pane().recentlyClosed).toHaveLength(RECENTLY_CLOSED_LIMIT);
    expect(pane().recentlyClosed[0]).toBe("f1");
    tabs().open("h:editor:0", "f10");
    expect(tabs().popRecentlyClosed("h:editor:0")).toBe("f9");
    expect(pane()).toMatchObject({ tabs: ["f10", "f9"], active: "f9" });
  });

  it("reopens nothing when every closed file is open again, and stores nothing then", () => {
    openAll(["a", "b"]);
    tabs().close("h:editor:0", "a");
    tabs().open("h:editor:0", "a");
    const stored = host.callsOf("editor_tabs_replace_pane").length;
    expect(tabs().popRecentlyClosed("h:editor:0")).toBeNull();
    expect(host.callsOf("editor_tabs_replace_pane")).toHaveLength(stored);
  });

  it.each([
    { kind: "others", run: () => tabs().closeOthers("h:editor:0", "b"), left: ["b"], active: "b", closed: ["a", "c", "d"] },
    { kind: "to the right", run: () => tabs().closeToRight("h:editor:0", "b"), left: ["a", "b"], active: "b", closed: ["c", "d"] },
    { kind: "all", run: () => tabs().closeAll("h:editor:0"), left: [], active: null, closed: ["a", "b", "c", "d"] },
  ])("closing $kind keeps $left", ({ run, left, active, closed }) => {
    openAll(["a", "b", "c", "d"]);
    run();
    expect(pane()).toMatchObject({ tabs: left, active, recentlyClosed: closed });
  });

  it.each([
    [0, 2, ["b", "c", "a"]],
    [2, 0, ["c", "a", "b"]],
    [1, 1, ["a", "b", "c"]],
    [0, 3, ["a", "b", "c"]],
    [-1, 0, ["a", "b", "c"]],
  ])("reorder from %i to %i gives %j", (from, to, order) => {
    openAll(["a", "b", "c"]);
    tabs().reorder("h:editor:0", from, to);
    expect(pane().tabs).toEqual(order);
  });

  it("stores the pane's tabs with their order and the active one after each change", () => {
    openAll(["/h/a.ts", "/h/b.ts"]);
    tabs().setActive("h:editor:0", "/h/a.ts");
    expect(host.callsOf("editor_tabs_replace_pane").at(-1)).toEqual({
      input: {
        pane_id: "h:editor:0",
        tabs: [
          { file_path: "/h/a.ts", tab_order: 0, is_active: true },
          { file_path: "/h/b.ts", tab_order: 1, is_active: false },
        ],
      },
    });
    expect(host.callsOf("editor_tabs_replace_pane")).toHaveLength(3);
  });

  it("hydrates panes from stored rows, the first tab active where none was", () => {
    tabs().hydrate([
      { pane_id: "p1", file_path: "a", tab_order: 0, is_active: false },
      { pane_id: "p1", file_path: "b", tab_order: 1, is_active: true },
      { pane_id: "p2", file_path: "c", tab_order: 0, is_active: false },
    ]);
    expect(tabs().hydrated).toBe(true);
    expect(tabs().byPane).toEqual({
      p1: { tabs: ["a", "b"], active: "b", recentlyClosed: [] },
      p2: { tabs: ["c"], active: "c", recentlyClosed: [] },
    });
    expect(host.callsOf("editor_tabs_replace_pane")).toEqual([]);
  });

  it("keeps a pane that opened a file before the stored tabs arrived", () => {
    tabs().open("p1", "new");
    tabs().hydrate([
      { pane_id: "p1", file_path: "old", tab_order: 0, is_active: true },
      { pane_id: "p2", file_path: "c", tab_order: 0, is_active: true },
    ]);
    expect(tabs().byPane).toEqual({
      p1: { tabs: ["new"], active: "new", recentlyClosed: [] },
      p2: { tabs: ["c"], active: "c", recentlyClosed: [] },
    });
  });
});

describe("opening a file", () => {
  const heard = <K extends keyof AppBusEvents>(name: K) => {
    const got: AppBusEvents[K][] = [];
    const off = appBus.on(name, ((p: AppBusEvents[K]) => got.push(p)) as never);
    return { got, off };
  };

  it("without an editor pane on screen asks the grid for one, keeping the cursor for it", () => {
    const added = heard("dockview.add-pane");
    tabs().open("h:editor:0", "/h/old.ts"); // stored, but its pane is not on screen
    routeOpenFile({ filePath: "/h/a.ts", cursor: { line: 3, column: 2 } });
    added.off();
    expect(added.got).toEqual([{ kind: "editor", filePath: "/h/a.ts" }]);
    expect(pendingCursor.take("/h/a.ts")).toEqual({ line: 3, column: 2 });
    expect(pane().tabs).toEqual(["/h/old.ts"]);
  });

  it("goes to the focused pane, or to another one when asked for a split", () => {
    const offs = ["h:editor:0", "h:editor:1"].map(paneMounted);
    setFocusedEditorPane("h:editor:1");
    routeOpenFile({ filePath: "/h/a.ts" });
    routeOpenFile({ filePath: "/h/b.ts", openInSplit: true });
    routeOpenFile({ filePath: "/h/c.ts", paneId: "h:editor:1" });
    offs.forEach((off) => off());
    expect(tabs().byPane["h:editor:1"]!.tabs).toEqual(["/h/a.ts", "/h/c.ts"]);
    expect(tabs().byPane["h:editor:0"]!.tabs).toEqual(["/h/b.ts"]);
  });

  it("leaves the panes of hives in the background alone", () => {
    const offs = ["other:editor:0", "h:editor:0"].map(paneMounted);
    routeOpenFile({ filePath: "/h/a.ts" });
    offs.forEach((off) => off());
    expect(tabs().byPane["other:editor:0"]).toBeUndefined();
    expect(pane().tabs).toEqual(["/h/a.ts"]);
  });

  it("moves the cursor of the active file at once and keeps it for a file not yet shown", () => {
    const off = paneMounted("h:editor:0");
    const gone = heard("editor.gotoLine");
    routeOpenFile({ filePath: "/h/a.ts" });
    routeOpenFile({ filePath: "/h/a.ts", cursor: { line: 9, column: 1 } });
    routeOpenFile({ filePath: "/h/b.ts", cursor: { line: 4, column: 5 } });
    gone.off();
    off();
    expect(gone.got).toEqual([{ filePath: "/h/a.ts", cursor: { line: 9, column: 1 } }]);
    expect(pendingCursor.take("/h/a.ts")).toBeUndefined();
    expect(pendingCursor.take("/h/b.ts")).toEqual({ line: 4, column: 5 });
    expect(pane()).toMatchObject({ tabs: ["/h/a.ts", "/h/b.ts"], active: "/h/b.ts" });
  });

  it("hands the keyboard to the editor of a file asked to take it: at once when shown, else when it shows", () => {
    const off = paneMounted("h:editor:0");
    const focused = heard("editor.focusFile");
    routeOpenFile({ filePath: "/h/a.ts" });
    routeOpenFile({ filePath: "/h/a.ts", focus: true });
    routeOpenFile({ filePath: "/h/b.ts", focus: true });
    routeOpenFile({ filePath: "/h/c.ts" });
    focused.off();
    off();
    expect(focused.got).toEqual([{ filePath: "/h/a.ts" }]);
    expect([pendingFocus.take("/h/a.ts"), pendingFocus.take("/h/b.ts"), pendingFocus.take("/h/c.ts")]).toEqual([false, true, false]);
  });

  it("ignores a request without a file", () => {
    const added = heard("dockview.add-pane");
    routeOpenFile({ filePath: "" });
    added.off();
    expect(added.got).toEqual([]);
  });
});
