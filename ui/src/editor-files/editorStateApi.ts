// The editor's and the file tree's lasting state in the database: cursor and scroll per
// file, each editor pane's tabs, and the file tree's expanded folders.
import { invoke } from "../contracts/bridge";
import {
  EditorStateSchema, EditorTabSchema, FileTreeStateSchema, type EditorState, type EditorTab, type FileTreeState,
} from "../contracts/editor";
import { readList } from "../contracts/listReading";

export interface EditorPosition {
  hive_id: string;
  file_path: string;
  cursor_head: number;
  cursor_anchor: number;
  scroll_top: number;
}

export interface TabRow {
  file_path: string;
  tab_order: number;
  is_active: boolean;
}

export const editorStateApi = {
  async getEditorState(hiveId: string, filePath: string): Promise<EditorState | null> {
    const answer = await invoke("editor_state_get", { hiveId, filePath });
    return answer === null ? null : EditorStateSchema.parse(answer);
  },
  async upsertEditorState(input: EditorPosition): Promise<void> {
    await invoke("editor_state_upsert", { input });
  },
  async listAllTabs(): Promise<EditorTab[]> {
    return readList(EditorTabSchema, await invoke("editor_tabs_list_all"), { area: "editor-tabs", command: "editor_tabs_list_all" });
  },
  async replacePaneTabs(paneId: string, tabs: TabRow[]): Promise<void> {
    await invoke("editor_tabs_replace_pane", { input: { pane_id: paneId, tabs } });
  },
  async listFoldState(hiveId: string): Promise<FileTreeState[]> {
    return readList(FileTreeStateSchema, await invoke("file_tree_state_list", { hiveId }), {
      area: "file-tree",
      command: "file_tree_state_list",
    });
  },
  async setFoldState(hiveId: string, path: string, expanded: boolean): Promise<void> {
    await invoke("file_tree_state_set", { hiveId, path, expanded });
  },
};
