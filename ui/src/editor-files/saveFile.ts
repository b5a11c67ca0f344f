// Saving a file without overwriting what something else wrote meanwhile: before the
// write, the file on disk is compared with the text the user's edits are based on.
import { diskBase } from "./editorBuffers";
import { fsClient } from "./fsApi";

export type SaveOutcome =
  | { kind: "saved"; durationMs: number }
  /** The file on disk is no longer what the edits started from; `disk` is null when it is gone or unreadable. */
  | { kind: "changed-on-disk"; disk: string | null }
  | { kind: "failed"; error: unknown };

/** What is on disk now, or null when the file is gone or cannot be read as text. */
async function diskText(path: string): Promise<string | null> {
  try {
    return await fsClient.readFile(path);
  } catch {
    return null;
  }
}

/**
 * Writes `text` to `path` unless the file changed on disk since its text was loaded;
 * `overwrite` writes regardless (the user chose to). A saved text becomes the new base.
 */
export async function saveFile(path: string, text: string, { overwrite = false } = {}): Promise<SaveOutcome> {
  const base = diskBase.get(path);
  if (!overwrite && base !== undefined) {
    const disk = await diskText(path);
    if (disk !== base) return { kind: "changed-on-disk", disk };
  }
  const started = performance.now();
  try {
    await fsClient.writeFile(path, text);
  } catch (error) {
    return { kind: "failed", error };
  }
  diskBase.set(path, text);
  return { kind: "saved", durationMs: Math.round(performance.now() - started) };
}
