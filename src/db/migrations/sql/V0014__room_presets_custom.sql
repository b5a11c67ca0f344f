-- Room presets the user made; the built-in ones live in the resource file.
CREATE TABLE IF NOT EXISTS room_presets (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    description TEXT NOT NULL,
    layout_json TEXT NOT NULL,
    default_cli_distribution TEXT NOT NULL,
    queen_mode TEXT NOT NULL,
    is_builtin INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_room_presets_created ON room_presets (created_at DESC);
