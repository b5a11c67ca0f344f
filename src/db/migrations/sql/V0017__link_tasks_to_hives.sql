-- A hive's focused task, and the room preset a task prefers. room_preset_id has
-- no foreign key: it may name a built-in preset, which is no row.
ALTER TABLE hives ADD COLUMN current_task_id TEXT NULL REFERENCES tasks (id) ON DELETE SET NULL;

ALTER TABLE tasks ADD COLUMN room_preset_id TEXT NULL;

CREATE INDEX IF NOT EXISTS idx_hives_current_task ON hives (current_task_id) WHERE current_task_id IS NOT NULL;
