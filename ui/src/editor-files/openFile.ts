// How any area asks for a file in the editor: the file path (as the file commands answer
// it) and, optionally, the 1-based line and column to put the cursor at, and whether the
// editor should take the keyboard even without one.
import { appBus, type CursorPosition } from "../shell/appBus";

export function openFileInEditor(filePath: string, cursor?: CursorPosition, options: { openInSplit?: boolean; paneId?: string; focus?: boolean } = {}): void {
  if (filePath === "") return;
  appBus.emit("editor.openFile", { filePath, ...(cursor ? { cursor } : {}), ...options });
}
