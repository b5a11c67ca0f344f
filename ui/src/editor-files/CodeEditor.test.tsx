// The code editor in a page with a fake host holding files in memory: what it loads,
// how it saves, and what it does when the file changes on disk under it.
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { EditorView } from "@codemirror/view";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { appBus } from "../shell/appBus";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { CodeEditor } from "./CodeEditor";
import { useDirtyStore } from "./dirtyStore";
import { currentText, forgetUnsaved, keptBuffer, pendingCursor, pendingFocus, registerContent } from "./editorBuffers";

// A loaded machine may take longer than the default second to paint an editor.
configure({ asyncUtilTimeout: 5000 });

// jsdom lays nothing out; the editor measures text ranges when it scrolls a cursor into view.
const noRects = () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
Range.prototype.getClientRects ??= noRects;
Range.prototype.getBoundingClientRect ??= () => new DOMRect();

let host: FakeHost;
let files: Map<string, string>;
let stored: Record<string, unknown> | null;

beforeEach(() => {
  files = new Map([["/h/a.ts", "const a = 1;\n"]]);
  stored = null;
  host = installFakeHost({
    fs_read_file: ({ path }) => {
      const text = files.get(String(path));
      if (text === undefined) throw { code: "not_found" };
      if (text === "\uFFFD") throw { code: "invalid_utf8" };
      return text;
    },
    fs_write_file: ({ path, content }) => {
      if (!files.has(String(path)) && String(path).includes("gone")) throw { code: "not_found" };
      files.set(String(path), String(content));
      return null;
    },
    fs_watch: () => null,
    fs_unwatch: () => true,
    editor_state_get: () => stored,
    editor_state_upsert: () => null,
  });
});

afterEach(async () => {
  cleanup();
  // The shared watch stops after the last editor went; let it reach the host.
  await new Promise((resolve) => setTimeout(resolve, 0));
  for (const path of [...files.keys(), "/h/gone/x.ts"]) {
    forgetUnsaved(path);
    useDirtyStore.getState().clearFile(path);
  }
  delete window.__QUELLORN__;
});

function mount(filePath = "/h/a.ts", rootPath: string | undefined = "/h") {
  return render(
    <CodeEditor filePath={filePath} hiveId="h" rootPath={rootPath} registerContent={registerContent} bufferContent={keptBuffer.set} />,
  );
}

async function view(): Promise<EditorView> {
  const content = await waitFor(() => {
    const el = document.querySelector<HTMLElement>(".cm-content");
    if (!el) throw new Error("no editor yet");
    return el;
  });
  return EditorView.findFromDOM(content)!;
}

const type = (v: EditorView, text: string) => act(() => v.dispatch({ changes: { from: v.state.doc.length, insert: text }, userEvent: "input" }));
const pressSave = (v: EditorView) => act(() => void fireEvent.keyDown(v.contentDOM, { key: "s", code: "KeyS", ctrlKey: true }));
const emitChange = (path: string) => act(() => host.emit("fs:change", { handle: "editor:h", path, kind: "modify" }));

describe("CodeEditor", { timeout: 20000 }, () => {
  it("shows the file, marks it dirty on an edit and saves what is shown with Mod-s", async () => {
    mount();
    const v = await view();
    expect(v.state.doc.toString()).toBe("const a = 1;\n");
    const box = screen.getByRole("textbox", { name: "Editor for a.ts" });
    expect(box.getAttribute("aria-multiline")).toBe("true");
    expect(box.closest<HTMLElement>(".quellorn-editor-root")!.dataset).toMatchObject({ filePath: "/h/a.ts", hiveId: "h" });
    type(v, "let b;\n");
    expect(useDirtyStore.getState().isDirty("/h/a.ts")).toBe(true);
    expect(currentText("/h/a.ts")).toBe("const a = 1;\nlet b;\n");
    const saved: unknown[] = [];
    const off = appBus.on("editor:saved", (p) => saved.push(p.filePath));
    pressSave(v);
    await waitFor(() => expect(files.get("/h/a.ts")).toBe("const a = 1;\nlet b;\n"));
    off();
    await waitFor(() => expect(useDirtyStore.getState().isDirty("/h/a.ts")).toBe(false));
    expect(saved).toEqual(["/h/a.ts"]);
  });

  it("says why a file cannot be read", async () => {
    files.set("/h/blob.bin", "\uFFFD");
    mount("/h/blob.bin");
    expect((await screen.findByRole("alert")).textContent).toBe('Failed to read blob.bin: {"code":"invalid_utf8"}');
  });

  it("does not overwrite a change made on disk since the file was loaded: it asks, then overwrites when told", async () => {
    mount("/h/a.ts", undefined);
    const v = await view();
    type(v, "mine();\n");
    files.set("/h/a.ts", "agent();\n");
    pressSave(v);
    const notice = await screen.findByTestId("editor-notice");
    expect(notice.dataset.kind).toBe("conflict");
    expect(files.get("/h/a.ts")).toBe("agent();\n");
    expect(host.callsOf("fs_write_file")).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Overwrite" }));
    await waitFor(() => expect(files.get("/h/a.ts")).toBe("const a = 1;\nmine();\n"));
  });

  it("keeps the dirty mark when the save fails", async () => {
    files.set("/h/gone/x.ts", "x\n");
    mount("/h/gone/x.ts", undefined);
    const v = await view();
    type(v, "y\n");
    files.delete("/h/gone/x.ts");
    pressSave(v);
    expect((await screen.findByTestId("editor-notice")).dataset.kind).toBe("conflict");
    fireEvent.click(screen.getByRole("button", { name: "Save Anyway" }));
    expect((await screen.findByText(/Could not save x.ts/)).textContent).toBe("Could not save x.ts: not found");
    expect(useDirtyStore.getState().isDirty("/h/gone/x.ts")).toBe(true);
  });

  it("takes a change on disk while clean, and asks while dirty", async () => {
    mount();
    const v = await view();
    await waitFor(() => expect(host.listenerCount("fs:change")).toBe(1));
    files.set("/h/a.ts", "const a = 2;\n");
    emitChange("/h/a.ts");
    await waitFor(() => expect(v.state.doc.toString()).toBe("const a = 2;\n"));
    expect(useDirtyStore.getState().isDirty("/h/a.ts")).toBe(false);

    type(v, "edit();\n");
    files.set("/h/a.ts", "const a = 3;\n");
    emitChange("/h/a.ts");
    expect((await screen.findByTestId("editor-notice")).dataset.kind).toBe("changed");
    expect(v.state.doc.toString()).toBe("const a = 2;\nedit();\n");
    fireEvent.click(screen.getByRole("button", { name: "Reload" }));
    await waitFor(() => expect(v.state.doc.toString()).toBe("const a = 3;\n"));
    expect(useDirtyStore.getState().isDirty("/h/a.ts")).toBe(false);
  });

  it("mounts a file with a kept unsaved buffer showing that buffer, still dirty", async () => {
    const first = mount();
    type(await view(), "unsaved();\n");
    first.unmount();
    expect(keptBuffer.get("/h/a.ts")).toBe("const a = 1;\nunsaved();\n");
    mount();
    const v = await view();
    expect(v.state.doc.toString()).toBe("const a = 1;\nunsaved();\n");
    expect(useDirtyStore.getState().isDirty("/h/a.ts")).toBe(true);
  });

  it.each([
    ["a line past the end", { line: 500, column: 99 }, { line: 20, column: 8 }],
    ["a column past the line", { line: 3, column: 99 }, { line: 3, column: 7 }],
    ["line 0", { line: 0, column: 1 }, { line: 1, column: 1 }],
  ])("going to %s clamps to the document", async (_, cursor, expected) => {
    files.set("/h/twenty.txt", Array.from({ length: 20 }, (_, i) => `line ${i + 1}`).join("\n"));
    pendingCursor.set("/h/twenty.txt", cursor);
    mount("/h/twenty.txt");
    const v = await view();
    await waitFor(() => {
      const head = v.state.selection.main.head;
      const line = v.state.doc.lineAt(head);
      expect({ line: line.number, column: head - line.from + 1 }).toEqual(expected);
    });
  });

  it("restores a stored cursor, limited to a file that has shrunk", async () => {
    stored = { hive_id: "h", file_path: "/h/a.ts", cursor_head: 500, cursor_anchor: 4, scroll_top: 0, updated_at: 1 };
    mount();
    const v = await view();
    await waitFor(() => expect(v.state.selection.main).toMatchObject({ anchor: 4, head: "const a = 1;\n".length }));
  });

  it("puts keys typed the moment the editor shows at the stored cursor, even when the database answers late", async () => {
    files.set("/h/notes.txt", "first line\nsecond line");
    stored = { hive_id: "h", file_path: "/h/notes.txt", cursor_head: 10, cursor_anchor: 10, scroll_top: 0, updated_at: 1 };
    // The text is read at once; the stored position arrives a little later.
    host.handlers.editor_state_get = () => new Promise((resolve) => setTimeout(() => resolve(stored), 50));
    mount("/h/notes.txt");
    const v = await view();
    act(() => v.dispatch(v.state.replaceSelection(" typed")));
    await act(() => new Promise((resolve) => setTimeout(resolve, 100)));
    expect(v.state.doc.toString()).toBe("first line typed\nsecond line");
    expect(v.state.selection.main.head).toBe("first line typed".length);
  });

  it("takes the keyboard when its file was opened to be typed in, or asked for it later, and not otherwise", async () => {
    const outside = document.createElement("button");
    document.body.append(outside);
    outside.focus();
    pendingFocus.set("/h/b.ts");
    const first = mount();
    const v = await view();
    expect(document.activeElement).toBe(outside);
    act(() => appBus.emit("editor.focusFile", { filePath: "/h/other.ts" }));
    expect(document.activeElement).toBe(outside);
    act(() => appBus.emit("editor.focusFile", { filePath: "/h/a.ts" }));
    expect(v.hasFocus).toBe(true);
    first.unmount();
    outside.focus();
    pendingFocus.set("/h/a.ts");
    mount();
    await waitFor(async () => expect((await view()).hasFocus).toBe(true));
    expect(pendingFocus.take("/h/b.ts")).toBe(true);
    outside.remove();
  });

  it("moves the cursor on a go-to-line request for its own file only", async () => {
    files.set("/h/a.ts", "one\ntwo\nthree\n");
    mount();
    const v = await view();
    act(() => appBus.emit("editor.gotoLine", { filePath: "/h/other.ts", cursor: { line: 3, column: 1 } }));
    expect(v.state.selection.main.head).toBe(0);
    act(() => appBus.emit("editor.gotoLine", { filePath: "/h/a.ts", cursor: { line: 3, column: 2 } }));
    expect(v.state.selection.main.head).toBe("one\ntwo\n".length + 1);
  });
});
