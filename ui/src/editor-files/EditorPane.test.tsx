// An editor pane's close flow: dirty files asked about one after another in tab order,
// Save writing exactly what the user sees, Don't save forgetting it, Cancel stopping.
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { appBus } from "../shell/appBus";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { useDirtyStore } from "./dirtyStore";
import { diskBase, forgetUnsaved, keptBuffer } from "./editorBuffers";
import { EditorPane } from "./EditorPane";
import { useEditorTabsStore } from "./editorTabsStore";

// A loaded machine may take longer than the default second to paint an editor.
configure({ asyncUtilTimeout: 5000 });

Range.prototype.getClientRects ??= () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
Range.prototype.getBoundingClientRect ??= () => new DOMRect();

const PANE = "h:editor:0";
let host: FakeHost;
let files: Map<string, string>;

beforeEach(() => {
  files = new Map(["a", "b", "c", "d"].map((n) => [`/h/${n}.txt`, `${n} on disk\n`]));
  host = installFakeHost({
    fs_read_file: ({ path }) => files.get(String(path)) ?? (() => { throw { code: "not_found" }; })(),
    fs_write_file: ({ path, content }) => (files.set(String(path), String(content)), null),
    fs_watch: () => null,
    fs_unwatch: () => true,
    editor_state_get: () => null,
    editor_state_upsert: () => null,
    editor_tabs_replace_pane: () => null,
  });
  useOpenHivesStore.setState({ currentHiveId: "h" });
  useEditorTabsStore.setState({ byPane: {}, hydrated: true });
  for (const n of ["a", "b", "c", "d"]) useEditorTabsStore.getState().open(PANE, `/h/${n}.txt`);
  useEditorTabsStore.getState().setActive(PANE, "/h/a.txt");
});

afterEach(async () => {
  cleanup();
  await new Promise((resolve) => setTimeout(resolve, 0));
  for (const path of files.keys()) {
    forgetUnsaved(path);
    useDirtyStore.getState().clearFile(path);
  }
  delete window.__QUELLORN__;
});

/** Marks a background tab's file as edited, with its unsaved text kept as an unmounted editor leaves it. */
function editedInBackground(path: string, text: string) {
  keptBuffer.set(path, text);
  diskBase.set(path, files.get(path)!);
  useDirtyStore.getState().setDirty(path, true);
}

const tabs = () => useEditorTabsStore.getState().byPane[PANE]!.tabs;
const question = () => screen.findByRole("dialog");

describe("EditorPane", { timeout: 20000 }, () => {
  it("shows the pane's tabs and the active file, and asks nothing for clean tabs", async () => {
    render(<EditorPane params={{ hiveId: "h", paneIndex: 0 }} />);
    expect(screen.getAllByTestId("editor-tab").map((t) => t.getAttribute("aria-label"))).toEqual(["a.txt", "b.txt", "c.txt", "d.txt"]);
    await screen.findByRole("textbox", { name: "Editor for a.txt" });
    act(() => appBus.emit("editor.tab.close-others", { paneId: PANE, filePath: "/h/b.txt" }));
    await waitFor(() => expect(tabs()).toEqual(["/h/b.txt"]));
  });

  it("closing all of four tabs with two dirty asks twice in tab order; Cancel at the second keeps it and the clean ones", async () => {
    editedInBackground("/h/b.txt", "b edited\n");
    editedInBackground("/h/d.txt", "d edited\n");
    render(<EditorPane params={{ hiveId: "h", paneIndex: 0 }} />);
    expect(screen.getByRole("tab", { name: "b.txt, unsaved changes" })).toBeTruthy();

    act(() => appBus.emit("editor.tab.close-all", { paneId: PANE }));
    expect((await question()).textContent).toContain("Save changes to b.txt?");
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.getByRole("dialog").textContent).toContain("Save changes to d.txt?"));
    expect(files.get("/h/b.txt")).toBe("b edited\n");
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(tabs()).toEqual(["/h/a.txt", "/h/c.txt", "/h/d.txt"]);
    expect(files.get("/h/d.txt")).toBe("d on disk\n");
    expect(useDirtyStore.getState().isDirty("/h/d.txt")).toBe(true);
  });

  it("Don't save forgets the edits: the file reopens clean and closes without a question", async () => {
    editedInBackground("/h/b.txt", "b edited\n");
    render(<EditorPane params={{ hiveId: "h", paneIndex: 0 }} />);
    act(() => appBus.emit("editor.tab.close-others", { paneId: PANE, filePath: "/h/a.txt" }));
    await question();
    fireEvent.click(screen.getByRole("button", { name: "Don’t save" }));
    await waitFor(() => expect(tabs()).toEqual(["/h/a.txt"]));
    expect(files.get("/h/b.txt")).toBe("b on disk\n");
    expect(keptBuffer.get("/h/b.txt")).toBeUndefined();

    act(() => useEditorTabsStore.getState().open(PANE, "/h/b.txt"));
    await screen.findByRole("textbox", { name: "Editor for b.txt" });
    expect(document.querySelector(".cm-content")!.textContent).toBe("b on disk");
    expect(screen.getByRole("tab", { name: "b.txt" })).toBeTruthy();
    act(() => appBus.emit("editor.tab.close-active", { paneId: PANE }));
    await waitFor(() => expect(tabs()).toEqual(["/h/a.txt"]));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("Save asks again before overwriting a file an agent changed meanwhile", async () => {
    editedInBackground("/h/c.txt", "c edited\n");
    render(<EditorPane params={{ hiveId: "h", paneIndex: 0 }} />);
    files.set("/h/c.txt", "c by agent\n");
    act(() => appBus.emit("editor.tab.close-to-right", { paneId: PANE, filePath: "/h/b.txt" }));
    await question();
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.getByRole("dialog").textContent).toContain("changed on disk since you opened it"));
    expect(files.get("/h/c.txt")).toBe("c by agent\n");
    fireEvent.click(screen.getByRole("button", { name: "Overwrite" }));
    await waitFor(() => expect(tabs()).toEqual(["/h/a.txt", "/h/b.txt"]));
    expect(files.get("/h/c.txt")).toBe("c edited\n");
  });

  it("cycles tabs with Ctrl+Tab and Ctrl+Shift+Tab, wrapping around", async () => {
    render(<EditorPane params={{ hiveId: "h", paneIndex: 0 }} />);
    const pane = screen.getByTestId("editor-pane");
    fireEvent.keyDown(pane, { key: "Tab", ctrlKey: true, shiftKey: true });
    expect(useEditorTabsStore.getState().byPane[PANE]!.active).toBe("/h/d.txt");
    fireEvent.keyDown(pane, { key: "Tab", ctrlKey: true });
    expect(useEditorTabsStore.getState().byPane[PANE]!.active).toBe("/h/a.txt");
  });

  it("names a missing hive and shows the empty text without tabs", () => {
    render(<EditorPane params={{}} />);
    expect(screen.getByRole("alert").textContent).toBe("Editor pane is missing required param (hiveId).");
    cleanup();
    render(<EditorPane params={{ hiveId: "empty", paneIndex: 0 }} />);
    expect(screen.getAllByText("No file open · Ctrl+P to find a file")).toHaveLength(2);
    expect(host.callsOf("fs_read_file")).toEqual([]);
  });
});
