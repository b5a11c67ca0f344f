-- Cursor and scroll position of each file the editor opened, per hive.
CREATE TABLE IF NOT EXISTS editor_state (
    hive_id TEXT NOT NULL,
    file_path TEXT NOT NULL,
    cursor_head INTEGER NOT NULL,
    cursor_anchor INTEGER NOT NULL,
    scroll_top INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (hive_id, file_path)
);

CREATE INDEX IF NOT EXISTS idx_editor_state_updated_at ON editor_state (updated_at);
