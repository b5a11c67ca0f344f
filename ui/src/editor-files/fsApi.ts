// The file commands as the file tree, the editor and quick open call them: one calling
// convention, the answers checked against the contracts, and change events filtered by
// the watch that asked for them.
import { invoke, listen } from "../contracts/bridge";
import { DirectorySnapshotSchema, FsChangeEventSchema, parseDirEntries, type DirEntry, type FsChangeEvent, type SnapshotEntry } from "../contracts/fs";

export type { DirEntry, FsChangeEvent };

/** Ends a watch: the listener goes first, then the backend's watch. */
export type StopWatch = () => Promise<void>;

export const fsClient = {
  /** The hive's folder as the sandbox keeps it (canonical). */
  async registerHiveRoot(hiveId: string, root: string): Promise<string> {
    return String(await invoke("fs_register_hive_root", { hiveId, root }));
  },
  async unregisterHiveRoot(hiveId: string): Promise<null> {
    await invoke("fs_unregister_hive_root", { hiveId });
    return null;
  },
  async readFile(path: string): Promise<string> {
    const text = await invoke("fs_read_file", { path });
    if (typeof text !== "string") throw new Error("fs_read_file: expected a text");
    return text;
  },
  async readDir(path: string, options: { includeHidden?: boolean } = {}): Promise<DirEntry[]> {
    const answer = await invoke("fs_read_dir", { path, opts: { include_hidden: options.includeHidden ?? false } });
    return parseDirEntries(answer, "fs_read_dir");
  },
  async readDirRecursive(root: string, ignoreGitignore = false): Promise<DirEntry[]> {
    return parseDirEntries(await invoke("fs_read_dir_recursive", { root, ignoreGitignore }), "fs_read_dir_recursive");
  },
  async writeFile(path: string, content: string): Promise<null> {
    await invoke("fs_write_file", { path, content });
    return null;
  },
  async createFile(path: string): Promise<null> {
    await invoke("fs_create_file", { path });
    return null;
  },
  /** Every file under `root` with its text (null for binary or oversized files); the ".quellorn" folder is left out. */
  async snapshot(root: string): Promise<SnapshotEntry[]> {
    return DirectorySnapshotSchema.parse(await invoke("fs_snapshot_dir", { root })).entries;
  },
  async createDir(path: string, recursive = false): Promise<null> {
    await invoke("fs_create_dir", { path, recursive });
    return null;
  },
  async rename(from: string, to: string): Promise<null> {
    await invoke("fs_rename", { from, to });
    return null;
  },
  /** Moves the entry to the trash. */
  async delete(path: string): Promise<null> {
    await invoke("fs_delete", { path });
    return null;
  },
  /**
   * Starts the backend's watch of `path` under `handle`, then hands `callback` every
   * change event of that handle. Rejects, with nothing subscribed, when the watch fails.
   */
  async watch(handle: string, path: string, callback: (event: FsChangeEvent) => void): Promise<StopWatch> {
    await invoke("fs_watch", { handle, path });
    let unlisten: (() => Promise<void>) | null = null;
    try {
      unlisten = await listen("fs:change", (event) => {
        const parsed = FsChangeEventSchema.safeParse(event.payload);
        if (parsed.success && parsed.data.handle === handle) callback(parsed.data);
      });
    } catch (error) {
      // The watch must not outlive a subscription that never came.
      await invoke("fs_unwatch", { handle }).catch(() => {});
      throw error;
    }
    const stopListening = unlisten;
    return async () => {
      await stopListening();
      await invoke("fs_unwatch", { handle });
    };
  },
};
