// File-system records: directory listings, watcher events, snapshots and the file errors.
import { finiteNumber, nullish, oneOf, recordOf, text } from "./bulkReading";
import { readList } from "./listReading";
import { z } from "./zodSetup";

export const DIR_ENTRY_KINDS = ["file", "dir", "symlink"] as const;
export const FS_CHANGE_KINDS = ["create", "modify", "remove", "rename", "other"] as const;
export const FS_ERROR_CODES = [
  "empty_path", "path_escape", "no_hive_root", "not_found", "already_exists", "file_too_large", "invalid_utf8",
  "watch_handle_not_found", "trash", "watcher", "io",
] as const;

/** An element of `fs_read_dir` and `fs_read_dir_recursive`. */
export const DirEntrySchema = z.object({
  name: z.string(),
  path: z.string(),
  kind: z.enum(DIR_ENTRY_KINDS),
  size: z.number().nullish(),
  mtime: z.number().nullish(),
});
export type DirEntry = z.infer<typeof DirEntrySchema>;

const dirEntryShape = recordOf({ name: text, path: text, kind: oneOf(DIR_ENTRY_KINDS), size: nullish(finiteNumber), mtime: nullish(finiteNumber) });

/** A listing answer of `command`, element by element; an entry that fails its schema is logged and left out. */
export function parseDirEntries(value: unknown, command: "fs_read_dir" | "fs_read_dir_recursive" = "fs_read_dir"): DirEntry[] {
  return readList(DirEntrySchema, value, { area: "files", command }, dirEntryShape);
}

/** The payload of the "fs:change" event. */
export const FsChangeEventSchema = z.object({ handle: z.string(), path: z.string(), kind: z.enum(FS_CHANGE_KINDS) });
export type FsChangeEvent = z.infer<typeof FsChangeEventSchema>;

export const SnapshotEntrySchema = z.object({
  path: z.string(),
  content: z.string().nullable(),
  size: z.int().min(0),
  truncated: z.boolean(),
});
export type SnapshotEntry = z.infer<typeof SnapshotEntrySchema>;

/** The answer of `fs_snapshot_dir`. */
export const DirectorySnapshotSchema = z.object({ entries: z.array(SnapshotEntrySchema) });
export type DirectorySnapshot = z.infer<typeof DirectorySnapshotSchema>;

/** The failure payload of a file command; `message` is a text or, for an oversized file, its size. */
export const FsErrorPayloadSchema = z.object({ code: z.enum(FS_ERROR_CODES), message: z.unknown().optional() });
export type FsErrorPayload = z.infer<typeof FsErrorPayloadSchema>;
