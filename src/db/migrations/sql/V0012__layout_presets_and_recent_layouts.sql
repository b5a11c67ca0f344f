-- Named pane layouts and the layouts hives were launched with lately.
CREATE TABLE IF NOT EXISTS layout_presets (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    layout_json TEXT NOT NULL,
    created_at INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_layout_presets_created ON layout_presets (created_at DESC);

CREATE TABLE IF NOT EXISTS recent_layouts (
    id TEXT PRIMARY KEY,
    layout_json TEXT NOT NULL,
    used_at INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_recent_layouts_used ON recent_layouts (used_at DESC);
