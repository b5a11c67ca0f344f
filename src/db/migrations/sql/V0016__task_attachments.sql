-- Metadata of the files attached to tasks.
CREATE TABLE IF NOT EXISTS task_attachments (
    id TEXT PRIMARY KEY,
    task_id TEXT NOT NULL REFERENCES tasks (id) ON DELETE CASCADE,
    filename TEXT NOT NULL,
    mime_type TEXT NOT NULL,
    size_bytes INTEGER NOT NULL,
    local_path TEXT,
    minio_key TEXT,
    uploaded_at INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_task_attachments_task ON task_attachments (task_id, uploaded_at);
