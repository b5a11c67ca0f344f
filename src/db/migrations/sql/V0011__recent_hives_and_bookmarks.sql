-- Recently opened hives and pinned hives. Neither table has a foreign key: an
-- id may name a folder that was never launched as a hive.
CREATE TABLE IF NOT EXISTS recent_hives (
    hive_id TEXT PRIMARY KEY,
    path TEXT NOT NULL,
    name TEXT NOT NULL,
    color TEXT NOT NULL,
    layout_json TEXT,
    cli_distribution_json TEXT,
    last_opened_at INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_recent_hives_opened ON recent_hives (last_opened_at DESC);

CREATE TABLE IF NOT EXISTS bookmarks (
    id TEXT PRIMARY KEY,
    hive_id TEXT NOT NULL UNIQUE,
    pinned_at INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_bookmarks_pinned ON bookmarks (pinned_at DESC);
