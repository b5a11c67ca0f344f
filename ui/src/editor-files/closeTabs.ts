// Closing tabs whose files have unsaved changes: each dirty file is asked about in tab
// order; saving writes what the user sees (the mounted editor's text, else the kept
// buffer) and still refuses to overwrite a file that changed on disk unless told to.
import { useDirtyStore } from "./dirtyStore";
import { currentText, forgetUnsaved } from "./editorBuffers";
import { useEditorTabsStore } from "./editorTabsStore";
import { saveFile } from "./saveFile";

export type CloseKind = "one" | "others" | "to-right" | "all";

/** The tabs a close of `kind` around `file` takes away, in tab order. */
export function tabsToClose(tabs: string[], kind: CloseKind, file: string | null): string[] {
  if (kind === "all") return [...tabs];
  if (file === null || !tabs.includes(file)) return [];
  if (kind === "one") return [file];
  if (kind === "others") return tabs.filter((t) => t !== file);
  return tabs.slice(tabs.indexOf(file) + 1);
}

export type SaveBeforeClose = "saved" | "no-content" | "changed-on-disk" | "failed";

/** Saves `file` before its tab closes; only "saved" lets the tab go. */
export async function saveBeforeClose(file: string, { overwrite = false } = {}): Promise<SaveBeforeClose> {
  const text = currentText(file);
  if (text === undefined) {
    console.error("[editor-tabs] save before close yielded no content; keeping tab open");
    return "no-content";
  }
  const outcome = await saveFile(file, text, { overwrite });
  if (outcome.kind === "changed-on-disk") return "changed-on-disk";
  if (outcome.kind === "failed") {
    console.error("[editor-tabs] save before close failed", outcome.error);
    return "failed";
  }
  forgetUnsaved(file);
  useDirtyStore.getState().clearFile(file);
  return "saved";
}

/** "Don’t save": the file's unsaved state is forgotten and its tab closes. */
export function discardAndClose(paneId: string, file: string): void {
  useDirtyStore.getState().clearFile(file);
  forgetUnsaved(file);
  useEditorTabsStore.getState().close(paneId, file);
}

/** The store action that closes the rest once every dirty file was answered. */
export function finishClose(paneId: string, kind: CloseKind, file: string | null): void {
  const tabs = useEditorTabsStore.getState();
  if (kind === "all") tabs.closeAll(paneId);
  else if (file === null) return;
  else if (kind === "one") tabs.close(paneId, file);
  else if (kind === "others") tabs.closeOthers(paneId, file);
  else tabs.closeToRight(paneId, file);
}
