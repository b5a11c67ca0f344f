// Which file the user is in, and where the caret is, read from the page: the editor pane
// holding the focus names its active tab, and the file's editor holds the caret. The
// editor counts columns in UTF-16 code units, the parser in UTF-8 bytes: the conversions
// keep a jump on the character it names.
import { EditorView } from "@codemirror/view";
import { focusedEditorPane } from "../../editor-files/editorRouting";
import { useEditorTabsStore } from "../../editor-files/editorTabsStore";

function activeFileOf(paneId: string | null | undefined): string | null {
  if (!paneId) return null;
  return useEditorTabsStore.getState().byPane[paneId]?.active ?? null;
}

/** The active file of the editor pane that holds the focus, or null. */
export function currentEditorFile(doc: Document = document): string | null {
  const pane = doc.activeElement?.closest('[data-keymap-context="editor.focused"]');
  return activeFileOf(pane?.getAttribute("data-pane-id"));
}

/**
 * As `currentEditorFile`, but when the focus is elsewhere (in the palette that ran the
 * command) the editor pane that last had the keyboard answers.
 */
export function currentOrLastEditorFile(doc: Document = document): string | null {
  return currentEditorFile(doc) ?? activeFileOf(focusedEditorPane());
}

function editorViewOf(filePath: string, doc: Document): EditorView | null {
  const root = [...doc.querySelectorAll<HTMLElement>(".quellorn-editor-root")].find((el) => el.dataset.filePath === filePath);
  const dom = root?.querySelector(".cm-editor");
  return dom instanceof HTMLElement ? EditorView.findFromDOM(dom) : null;
}

export interface CaretPosition {
  line: number;
  /** 1-based, in UTF-16 code units. */
  column: number;
  /** The text of the caret's line. */
  lineText: string;
}

/** The caret in `filePath`'s editor, or null when no editor of that file is on the page. */
export function editorCaretPosition(filePath: string, doc: Document = document): CaretPosition | null {
  const view = editorViewOf(filePath, doc);
  if (!view) return null;
  const head = view.state.selection.main.head;
  const line = view.state.doc.lineAt(head);
  return { line: line.number, column: head - line.from + 1, lineText: line.text };
}

/** The text of line `line` (1-based) in `filePath`'s editor, or null. */
export function editorLineText(filePath: string, line: number, doc: Document = document): string | null {
  const view = editorViewOf(filePath, doc);
  if (!view || line < 1 || line > view.state.doc.lines) return null;
  return view.state.doc.line(line).text;
}

const encoder = new TextEncoder();

/** The 1-based UTF-8 byte column of the 1-based UTF-16 column `column` of `lineText`. */
export function utf16ToByteColumn(lineText: string, column: number): number {
  return encoder.encode(lineText.slice(0, Math.max(0, column - 1))).length + 1;
}

/**
 * The 1-based UTF-16 column of the 1-based UTF-8 byte column `column` of `lineText`; a
 * byte inside a character counts as that character, a column past the end as the end.
 */
export function byteToUtf16Column(lineText: string, column: number): number {
  let bytes = 0;
  let units = 0;
  for (const ch of lineText) {
    const size = encoder.encode(ch).length;
    if (bytes + size > column - 1) break;
    bytes += size;
    units += ch.length;
  }
  return units + 1;
}

/** The editor cursor for a parser position (1-based line and byte column) in `filePath`. */
export function cursorOfParserPosition(filePath: string, line: number, byteColumn: number, doc: Document = document) {
  const text = editorLineText(filePath, line, doc);
  return { line, column: text === null ? byteColumn : byteToUtf16Column(text, byteColumn) };
}
