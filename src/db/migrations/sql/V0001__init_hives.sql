-- Hives, their worker slots, and the general key-value table.
CREATE TABLE IF NOT EXISTS hives (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    path TEXT NOT NULL,
    color TEXT NOT NULL,
    layout_json TEXT,
    current_room_preset TEXT,
    shell_path TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    archived_at INTEGER
);

CREATE INDEX IF NOT EXISTS idx_hives_active ON hives (archived_at) WHERE archived_at IS NULL;

CREATE TABLE IF NOT EXISTS hive_clis (
    id TEXT PRIMARY KEY,
    hive_id TEXT NOT NULL,
    slot_index INTEGER NOT NULL,
    cli_name TEXT NOT NULL,
    model_variant TEXT,
    working_dir TEXT,
    current_status TEXT NOT NULL DEFAULT 'idle',
    spawned_at INTEGER,
    FOREIGN KEY (hive_id) REFERENCES hives (id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_hive_clis_hive_id ON hive_clis (hive_id);

CREATE TABLE IF NOT EXISTS app_kv (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
