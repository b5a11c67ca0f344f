-- The search panel's last query and options per hive.
CREATE TABLE IF NOT EXISTS search_state (
    hive_id TEXT PRIMARY KEY,
    query TEXT NOT NULL DEFAULT '',
    replace TEXT NOT NULL DEFAULT '',
    opts_json TEXT NOT NULL DEFAULT '{}',
    expanded_json TEXT NOT NULL DEFAULT '[]'
);
