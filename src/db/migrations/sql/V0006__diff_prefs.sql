-- The diff viewer's layout per hive.
CREATE TABLE IF NOT EXISTS diff_prefs (
    hive_id TEXT PRIMARY KEY,
    layout TEXT NOT NULL DEFAULT 'side-by-side'
);
