// Cursor and scroll of an open file, written to the database 400 ms after the last move
// so that a burst of moves is one write; flushing writes the pending state at once.
import { editorStateApi, type EditorPosition } from "./editorStateApi";

export const EDITOR_STATE_DELAY_MS = 400;

export class EditorStateSaver {
  private pending: EditorPosition | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;

  schedule(state: EditorPosition): void {
    this.pending = state;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => this.flush(), EDITOR_STATE_DELAY_MS);
  }

  flush(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    const state = this.pending;
    this.pending = null;
    if (state) void editorStateApi.upsertEditorState(state).catch(() => {});
  }
}
