// Go to definition (F12) from the caret of the focused editor, within its file, and the
// notices that say why nothing moved.
import { errorText } from "../../contracts/errorText";
import { openFileInEditor } from "../../editor-files/openFile";
import type { ToastVariant } from "../../shell/toast/Toaster";
import { currentEditorFile, cursorOfParserPosition, editorCaretPosition, utf16ToByteColumn } from "./editorContext";
import { treeSitterClient } from "./navigationApi";

export interface NavigationNotice {
  title: string;
  description?: string;
  variant?: ToastVariant;
}

type NoticeTarget = (notice: NavigationNotice) => void;
let target: NoticeTarget | null = null;

/** Makes `next` show the notices until the returned function is called. */
export function registerNavigationNotices(next: NoticeTarget): () => void {
  target = next;
  return () => {
    if (target === next) target = null;
  };
}

export function notifyNavigation(notice: NavigationNotice): void {
  if (target) target({ variant: "default", ...notice });
  else console.info("[symbol-navigator]", notice.title, notice.description ?? "");
}

/** Never throws: every outcome ends in a jump or a notice. */
export async function runGotoDefinition(doc: Document = document): Promise<void> {
  const file = currentEditorFile(doc);
  if (file === null) {
    notifyNavigation({ title: "No editor focused", description: "Click into an editor pane first, then press F12." });
    return;
  }
  const caret = editorCaretPosition(file, doc);
  if (caret === null) {
    notifyNavigation({ title: "Cursor position unknown", description: "Place the caret inside the editor and try again." });
    return;
  }
  try {
    // The parser counts bytes of UTF-8; the editor, UTF-16 code units.
    const answer = await treeSitterClient.gotoDefinition(file, caret.line, utf16ToByteColumn(caret.lineText, caret.column));
    switch (answer.outcome) {
      case "found":
        openFileInEditor(file, cursorOfParserPosition(file, answer.line, answer.column, doc));
        break;
      case "not_in_file":
        notifyNavigation({
          title: "Cross-file goto definition coming in post-MVP LSP integration",
          description: `Could not find a same-file declaration for "${answer.identifier}".`,
        });
        break;
      case "not_identifier":
        notifyNavigation({ title: "No definition found in current file", description: "The cursor isn't on an identifier." });
        break;
      case "unsupported":
        notifyNavigation({ title: "Goto definition not supported for this language", description: "Tree-sitter doesn't yet parse this file type." });
        break;
    }
  } catch (error) {
    notifyNavigation({ variant: "error", title: "Goto definition failed", description: errorText(error) });
  }
}
