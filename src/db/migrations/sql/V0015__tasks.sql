-- The local task board.
CREATE TABLE IF NOT EXISTS tasks (
    id TEXT PRIMARY KEY,
    hive_id TEXT REFERENCES hives (id) ON DELETE SET NULL,
    parent_task_id TEXT,
    title TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL CHECK (status IN ('backlog','active','review','done')),
    priority TEXT NOT NULL DEFAULT 'medium' CHECK (priority IN ('low','medium','high','critical')),
    position REAL NOT NULL,
    tags_json TEXT NOT NULL DEFAULT '[]',
    assigned_worker_id TEXT,
    required_capability TEXT,
    deps_json TEXT NOT NULL DEFAULT '[]',
    acceptance_criteria_json TEXT NOT NULL DEFAULT '[]',
    created_at INTEGER NOT NULL,
    started_at INTEGER,
    completed_at INTEGER
);

CREATE INDEX IF NOT EXISTS idx_tasks_hive_status_position ON tasks (hive_id, status, position);

CREATE INDEX IF NOT EXISTS idx_tasks_status_position ON tasks (status, position);
