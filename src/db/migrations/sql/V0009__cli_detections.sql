-- Cached results of agent CLI detection; detected_at is in milliseconds.
CREATE TABLE IF NOT EXISTS cli_detections (
    cli_id TEXT PRIMARY KEY,
    display_name TEXT NOT NULL,
    status TEXT NOT NULL,
    binary_path TEXT,
    version TEXT,
    source TEXT,
    detected_at INTEGER NOT NULL
);
