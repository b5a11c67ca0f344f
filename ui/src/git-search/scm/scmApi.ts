// What the source-control panel and the diff viewer ask of the backend besides git: the
// hive's folder registered as a hive root (every git command is confined to the roots),
// their stored preferences, and a watch of the hive's folder.
import { invoke, listen, type Unlisten } from "../../contracts/bridge";
import {
  DiffPrefsSchema, SourceControlPrefsSchema, type DiffPrefs, type SourceControlPrefs,
} from "../../contracts/git";
import { FsChangeEventSchema, type FsChangeEvent } from "../../contracts/fs";
import type { DiffLayout } from "./diff/diffTypes";

export const scmApi = {
  registerHiveRoot: (hiveId: string, root: string) => invoke("fs_register_hive_root", { hiveId, root }),

  async sourceControlPrefs(hiveId: string): Promise<SourceControlPrefs | null> {
    const value = await invoke("source_control_prefs_get", { hiveId });
    return value === null ? null : SourceControlPrefsSchema.parse(value);
  },
  saveSourceControlPrefs: (hiveId: string, signoff: boolean, lastMessage: string | null) =>
    invoke("source_control_prefs_set", { hiveId, signoff, lastMessage }),

  async diffPrefs(hiveId: string): Promise<DiffPrefs | null> {
    const value = await invoke("diff_prefs_get", { hiveId });
    return value === null ? null : DiffPrefsSchema.parse(value);
  },
  saveDiffLayout: (hiveId: string, layout: DiffLayout) => invoke("diff_prefs_set", { hiveId, layout }),

  /**
   * Starts the backend's recursive watch of `path` under `handle` and hands `onChange` the
   * changes of that handle; resolves with the function that ends both. A payload that does
   * not fit the record is dropped with a warning.
   */
  async watch(handle: string, path: string, onChange: (event: FsChangeEvent) => void): Promise<() => Promise<void>> {
    await invoke("fs_watch", { handle, path });
    let unlisten: Unlisten;
    try {
      unlisten = await listen("fs:change", (event) => {
        const parsed = FsChangeEventSchema.safeParse(event.payload);
        if (!parsed.success) {
          console.warn("[source-control] fs:change payload dropped", parsed.error);
          return;
        }
        if (parsed.data.handle === handle) onChange(parsed.data);
      });
    } catch (error) {
      await invoke("fs_unwatch", { handle }).catch(() => {});
      throw error;
    }
    return async () => {
      await unlisten();
      await invoke("fs_unwatch", { handle });
    };
  },
};
