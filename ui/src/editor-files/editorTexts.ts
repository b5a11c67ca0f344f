// Words the editor shows in more than one place.
import { platformShortcut } from "../shell/commands/shortcutDisplay";

/** Said by an editor pane's tab strip and body while it has no file open. */
export const emptyEditorText = () => `No file open · ${platformShortcut("Cmd+P")} to find a file`;
