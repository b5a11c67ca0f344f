// The home screen's and the wizard's lists: recent hives, bookmarks with what they point
// at, saved layout presets and recently launched layouts.
import { z } from "./zodSetup";

/** An element of `recent_hives_list`. The colour is shown as stored, not checked. */
export const RecentHiveSchema = z.object({
  hive_id: z.string(),
  path: z.string(),
  name: z.string(),
  color: z.string(),
  layout_json: z.string().nullish(),
  cli_distribution_json: z.string().nullish(),
  last_opened_at: z.int(),
  bookmarked: z.boolean().default(false),
});
export type RecentHive = z.infer<typeof RecentHiveSchema>;

/** An element of `bookmarks_list_with_meta`; a bookmark whose hive is gone has no layout. */
export const BookmarkWithMetaSchema = z.object({
  id: z.string(),
  hive_id: z.string(),
  pinned_at: z.int(),
  name: z.string(),
  path: z.string(),
  color: z.string(),
  is_hive: z.boolean(),
  layout_json: z.string().nullish(),
});
export type BookmarkWithMeta = z.infer<typeof BookmarkWithMetaSchema>;

/** An element of `layout_presets_list` and the answer of `layout_presets_create`; the layout travels as text. */
export const LayoutPresetSchema = z.object({ id: z.string(), name: z.string(), layout_json: z.string(), created_at: z.int() });
export type LayoutPreset = z.infer<typeof LayoutPresetSchema>;

/** An element of `recent_layouts_list`. */
export const RecentLayoutSchema = z.object({ id: z.string(), layout_json: z.string(), used_at: z.int() });
export type RecentLayout = z.infer<typeof RecentLayoutSchema>;

/** An element of `recent_files_list`: a path relative to the hive folder, opened at `opened_at` (milliseconds). */
export const RecentFileSchema = z.object({ file_path: z.string(), opened_at: z.int() });
export type RecentFile = z.infer<typeof RecentFileSchema>;
