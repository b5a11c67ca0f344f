// Go to definition and the symbol list without the real backend: the columns crossing
// between the editor (UTF-16) and the parser (UTF-8 bytes), and the notice or jump each
// answer ends in.
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { OutlineItem } from "../../contracts/codeNav";
import { useEditorTabsStore } from "../../editor-files/editorTabsStore";
import { appBus, type AppBusEvents } from "../../shell/appBus";
import { installFakeHost, type FakeHost } from "../../testing/fakeHost";
import { byteToUtf16Column, utf16ToByteColumn } from "./editorContext";
import { registerNavigationNotices, runGotoDefinition, type NavigationNotice } from "./gotoDefinition";
import { symbolRows } from "./SymbolNavigator";

describe("columns", () => {
  // "é" is 2 bytes and 1 unit, "中" 3 bytes and 1 unit, "🐝" 4 bytes and 2 units.
  it.each([
    ["let x = 1;", 5, 5],
    ["é = bee", 3, 4],
    ["中中 = bee", 4, 8],
    ["🐝 bee", 4, 6],
    ["a🐝🐝b", 6, 10],
    ["", 1, 1],
  ])("in %j the editor's column %i is byte column %i, and back", (line, utf16, bytes) => {
    expect(utf16ToByteColumn(line, utf16)).toBe(bytes);
    expect(byteToUtf16Column(line, bytes)).toBe(utf16);
  });

  it.each([
    ["🐝 bee", 3, 1],
    ["é = bee", 2, 1],
    ["abc", 40, 4],
  ])("in %j byte column %i, inside a character or past the end, is %i", (line, bytes, utf16) => {
    expect(byteToUtf16Column(line, bytes)).toBe(utf16);
  });
});

describe("go to definition", () => {
  const FILE = "/h/src/bees.ts";
  const TEXT = 'const café = "🐝";\nfunction fly() {}\nconst a = café + fly();\n';
  let host: FakeHost;
  let notices: NavigationNotice[];
  let opened: AppBusEvents["editor.openFile"][];
  let view: EditorView | null;
  const offs: (() => void)[] = [];

  beforeEach(() => {
    notices = [];
    opened = [];
    view = null;
    offs.push(registerNavigationNotices((n) => notices.push(n)));
    offs.push(appBus.on("editor.openFile", (e) => opened.push(e)));
    host = installFakeHost();
    document.body.innerHTML = `<div data-keymap-context="editor.focused" data-pane-id="h:editor:0"><div class="quellorn-editor-root" data-file-path="${FILE}"></div></div><button id="elsewhere">x</button>`;
    useEditorTabsStore.setState({ byPane: { "h:editor:0": { tabs: [FILE], active: FILE, recentlyClosed: [] } } });
  });
  afterEach(() => {
    view?.destroy();
    offs.splice(0).forEach((off) => off());
    delete window.__QUELLORN__;
  });

  /** A real editor of the file, with the caret at `line`:`column` (UTF-16) and the focus in it. */
  function caretAt(line: number, column: number) {
    const parent = document.querySelector(".quellorn-editor-root") as HTMLElement;
    view?.destroy();
    view = new EditorView({ state: EditorState.create({ doc: TEXT }), parent });
    const at = view.state.doc.line(line).from + column - 1;
    view.dispatch({ selection: { anchor: at } });
    view.contentDOM.focus();
  }

  it("sends the caret as a byte column and jumps to the answer in the editor's columns", async () => {
    // The caret on the second "café" of line 3, after "const a = ".
    caretAt(3, 11);
    host.handlers.tree_sitter_goto_definition = () => ({ outcome: "found", line: 1, column: 7, name: "café", kind: "variable" });
    await runGotoDefinition();
    expect(host.callsOf("tree_sitter_goto_definition")).toEqual([{ filePath: FILE, line: 3, column: 11 }]);
    expect(opened).toEqual([{ filePath: FILE, cursor: { line: 1, column: 7 } }]);
    expect(notices).toEqual([]);

    // After "café + " the bytes run one ahead of the editor's columns.
    caretAt(3, 18);
    host.handlers.tree_sitter_goto_definition = () => ({ outcome: "found", line: 2, column: 10, name: "fly", kind: "function" });
    await runGotoDefinition();
    expect(host.callsOf("tree_sitter_goto_definition")[1]).toEqual({ filePath: FILE, line: 3, column: 19 });
    expect(opened[1]).toEqual({ filePath: FILE, cursor: { line: 2, column: 10 } });
  });

  it.each([
    [{ outcome: "not_in_file", identifier: "readFile" }, "Cross-file goto definition coming in post-MVP LSP integration", 'Could not find a same-file declaration for "readFile".', "default"],
    [{ outcome: "not_identifier" }, "No definition found in current file", "The cursor isn't on an identifier.", "default"],
    [{ outcome: "unsupported" }, "Goto definition not supported for this language", "Tree-sitter doesn't yet parse this file type.", "default"],
    [{ outcome: "found", line: 0, column: 1, name: "x", kind: "variable" }, "Goto definition failed", undefined, "error"],
  ])("answers %j with a notice", async (answer, title, description, variant) => {
    caretAt(1, 1);
    host.handlers.tree_sitter_goto_definition = () => answer;
    await runGotoDefinition();
    expect(opened).toEqual([]);
    expect(notices).toHaveLength(1);
    expect(notices[0]).toMatchObject({ title, variant, ...(description ? { description } : {}) });
  });

  it("shows a failed command's text", async () => {
    caretAt(1, 1);
    host.handlers.tree_sitter_goto_definition = () => {
      throw { code: "sandbox", message: { code: "path_escape", message: "outside every hive" } };
    };
    await runGotoDefinition();
    expect(notices).toEqual([{ variant: "error", title: "Goto definition failed", description: "sandbox: outside every hive" }]);
  });

  it("says so when no editor holds the focus, or the file has no editor with a caret", async () => {
    (document.getElementById("elsewhere") as HTMLElement).focus();
    await runGotoDefinition();
    (document.querySelector(".quellorn-editor-root") as HTMLElement).setAttribute("tabindex", "0");
    (document.querySelector(".quellorn-editor-root") as HTMLElement).focus();
    await runGotoDefinition();
    expect(notices.map((n) => n.title)).toEqual(["No editor focused", "Cursor position unknown"]);
    expect(host.callsOf("tree_sitter_goto_definition")).toEqual([]);
  });
});

describe("symbol rows", () => {
  const items: OutlineItem[] = Array.from({ length: 300 }, (_, i) => ({ kind: "function", name: i === 250 ? "zebraHive" : `fn${i}`, line: i + 1, column: 1, end_line: i + 1 }));
  it.each([
    ["", 200, "fn0"],
    ["  HIVE ", 1, "zebraHive"],
    ["fn29", 11, "fn29"],
    ["nothing", 0, undefined],
  ])("%j keeps %i rows, the first %s", (filter, count, first) => {
    const rows = symbolRows(items, filter);
    expect(rows).toHaveLength(count);
    expect(rows[0]?.name).toBe(first);
  });
});
