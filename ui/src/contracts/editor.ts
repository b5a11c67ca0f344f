// The editor's and the file tree's lasting state as the store answers it, and the
// backend's request to open a file at a place.
import { z } from "./zodSetup";

/** The answer of `editor_state_get` (or null) and `editor_state_upsert`. */
export const EditorStateSchema = z.object({
  hive_id: z.string(),
  file_path: z.string(),
  cursor_head: z.int(),
  cursor_anchor: z.int(),
  scroll_top: z.int(),
  updated_at: z.int(),
});
export type EditorState = z.infer<typeof EditorStateSchema>;

/** An element of `editor_tabs_list_all`. */
export const EditorTabSchema = z.object({
  pane_id: z.string(),
  file_path: z.string(),
  tab_order: z.int(),
  is_active: z.boolean(),
});
export type EditorTab = z.infer<typeof EditorTabSchema>;

/** An element of `file_tree_state_list`: one expanded folder. */
export const FileTreeStateSchema = z.object({ hive_id: z.string(), path: z.string(), expanded: z.boolean() });
export type FileTreeState = z.infer<typeof FileTreeStateSchema>;

/** The payload of the backend event "editor:open-at"; line and column count from 1. */
export const EditorOpenAtSchema = z.object({ file_path: z.string(), line: z.int().min(1), column: z.int().min(1) });
export type EditorOpenAt = z.infer<typeof EditorOpenAtSchema>;
