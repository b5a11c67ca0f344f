-- The unfinished new-hive wizard.
CREATE TABLE IF NOT EXISTS wizard_drafts (
    user_id TEXT NOT NULL,
    step INTEGER NOT NULL,
    payload_json TEXT NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (user_id)
);
