// The editor area's pane kinds in the grid: the file tree and the editor.
import { widgetRegistry } from "../shell/grid/widgetRegistry";
import { EditorPane } from "./EditorPane";
import { FileTreePane } from "./FileTree";

export function registerEditorFilesPanes(): void {
  widgetRegistry.upsert("file-tree", FileTreePane);
  widgetRegistry.upsert("editor", EditorPane);
}
