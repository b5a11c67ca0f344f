-- Sign-off toggle and commit-message draft per hive.
CREATE TABLE IF NOT EXISTS source_control_prefs (
    hive_id TEXT PRIMARY KEY,
    signoff INTEGER NOT NULL DEFAULT 0,
    last_message TEXT
);
