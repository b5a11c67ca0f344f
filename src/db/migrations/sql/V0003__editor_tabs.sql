-- The open tabs of each editor pane.
CREATE TABLE IF NOT EXISTS editor_tabs (
    pane_id TEXT NOT NULL,
    file_path TEXT NOT NULL,
    tab_order INTEGER NOT NULL,
    is_active INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (pane_id, file_path)
);

CREATE INDEX IF NOT EXISTS idx_editor_tabs_pane_order ON editor_tabs (pane_id, tab_order);
