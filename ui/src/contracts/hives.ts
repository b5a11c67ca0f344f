// The hive record as the page accepts it from `hive_list` and `hive_get`.
import { z } from "./zodSetup";
import { codePointText } from "./text";

export const HIVE_COLOR_PATTERN = /^(jade|queen|sky|yellow|red|cream|neutral|purple|teal|rose|lime|indigo|#[0-9A-Fa-f]{6})$/;

export const HiveRecordSchema = z.object({
  id: z.string().min(1),
  name: codePointText(1, 100),
  path: z.string(),
  color: z.string().regex(HIVE_COLOR_PATTERN),
  layout_json: z.string().nullable(),
  current_room_preset: z.string().nullable(),
  shell_path: z.string().nullable(),
  created_at: z.int(),
  updated_at: z.int(),
  archived_at: z.int().nullable(),
  current_task_id: z.string().nullable().default(null),
});

export type HiveRecord = z.infer<typeof HiveRecordSchema>;

/** Checked before `hive_create` is called, so a bad name or colour never reaches the backend. */
export const CreateHiveInputSchema = z.object({
  id: z.string().min(1).optional(),
  name: codePointText(1, 100),
  path: z.string(),
  color: z.string().regex(HIVE_COLOR_PATTERN),
  layout_json: z.string().nullish(),
  current_room_preset: z.string().nullish(),
  shell_path: z.string().nullish(),
});
export type CreateHiveInput = z.infer<typeof CreateHiveInputSchema>;

// The backend keeps a stored value for every absent member; nothing can be cleared through it.
export const UpdateHiveInputSchema = z.object({
  id: z.string().min(1),
  name: codePointText(1, 100).optional(),
  path: z.string().optional(),
  color: z.string().regex(HIVE_COLOR_PATTERN).optional(),
  current_room_preset: z.string().nullish(),
  shell_path: z.string().nullish(),
});
export type UpdateHiveInput = z.infer<typeof UpdateHiveInputSchema>;

export const SHELL_KINDS = ["zsh", "bash", "fish", "sh", "power_shell7", "power_shell5", "cmd"] as const;

/** An element of `detect_shells`. */
export const DetectedShellSchema = z.object({
  path: z.string().min(1),
  label: z.string(),
  kind: z.enum(SHELL_KINDS),
  is_default: z.boolean(),
  login_args: z.array(z.string()),
});
export type DetectedShell = z.infer<typeof DetectedShellSchema>;

export const FOLDER_VALIDATION_CODES = ["empty", "does_not_exist", "not_a_directory", "not_readable", "not_writable"] as const;

/** The answer of `folder_validate`. */
export const FolderValidationSchema = z.discriminatedUnion("status", [
  z.object({ status: z.literal("ok"), canonical_path: z.string(), basename: z.string() }),
  z.object({ status: z.literal("error"), code: z.enum(FOLDER_VALIDATION_CODES), message: z.string() }),
]);
export type FolderValidation = z.infer<typeof FolderValidationSchema>;

/** An element of `bookmarks_list`. */
export const BookmarkSchema = z.object({ id: z.string(), hive_id: z.string(), pinned_at: z.int() });
export type Bookmark = z.infer<typeof BookmarkSchema>;
