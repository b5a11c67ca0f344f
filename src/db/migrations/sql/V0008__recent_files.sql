-- Recently opened files per hive; opened_at is in milliseconds.
CREATE TABLE IF NOT EXISTS recent_files (
    hive_id TEXT NOT NULL,
    file_path TEXT NOT NULL,
    opened_at INTEGER NOT NULL,
    PRIMARY KEY (hive_id, file_path)
);

CREATE INDEX IF NOT EXISTS idx_recent_files_opened ON recent_files (hive_id, opened_at DESC);
