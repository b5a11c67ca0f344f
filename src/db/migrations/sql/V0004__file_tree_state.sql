-- Expanded folders of each hive's file tree.
CREATE TABLE IF NOT EXISTS file_tree_state (
    hive_id TEXT NOT NULL,
    path TEXT NOT NULL,
    expanded INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (hive_id, path)
);

CREATE INDEX IF NOT EXISTS idx_file_tree_state_hive ON file_tree_state (hive_id);
