// What the editor keeps about open files outside any one editor view: where the next
// editor of a file should put its cursor, how to read the text a mounted editor shows,
// the unsaved text of a file whose editor went away, and the disk text each file's edits
// are based on (to notice when something else changed the file meanwhile).
import type { CursorPosition } from "../shell/appBus";

const pendingCursors = new Map<string, CursorPosition>();
const pendingFocuses = new Set<string>();
const liveContent = new Map<string, () => string>();
const keptBuffers = new Map<string, string>();
const diskBases = new Map<string, string>();

export const pendingCursor = {
  set: (path: string, cursor: CursorPosition) => void pendingCursors.set(path, cursor),
  /** Takes the file's pending cursor: the next caller gets nothing. */
  take(path: string): CursorPosition | undefined {
    const cursor = pendingCursors.get(path);
    pendingCursors.delete(path);
    return cursor;
  },
};

/** Files whose next editor takes the keyboard once it shows them. */
export const pendingFocus = {
  set: (path: string) => void pendingFocuses.add(path),
  /** Takes the file's mark: the next caller gets false. */
  take: (path: string): boolean => pendingFocuses.delete(path),
};

/** Registers the getter of a mounted editor's text; the returned function removes it if it is still this one. */
export function registerContent(path: string, getter: () => string): () => void {
  liveContent.set(path, getter);
  return () => {
    if (liveContent.get(path) === getter) liveContent.delete(path);
  };
}

export const liveText = (path: string): string | undefined => liveContent.get(path)?.();

export const keptBuffer = {
  get: (path: string) => keptBuffers.get(path),
  set: (path: string, text: string) => void keptBuffers.set(path, text),
  drop: (path: string) => void keptBuffers.delete(path),
};

/** The text the user sees for a file: its mounted editor's, else its kept unsaved buffer. */
export function currentText(path: string): string | undefined {
  return liveText(path) ?? keptBuffers.get(path);
}

export const diskBase = {
  get: (path: string) => diskBases.get(path),
  set: (path: string, text: string) => void diskBases.set(path, text),
  drop: (path: string) => void diskBases.delete(path),
};

/** Forgets a file's unsaved state: its kept buffer and the base it was edited on. */
export function forgetUnsaved(path: string): void {
  keptBuffers.delete(path);
  diskBases.delete(path);
}
