-- Cached node positions of the memory graph view, per hub.
CREATE TABLE IF NOT EXISTS graph_layout_cache (
    hub_hash TEXT NOT NULL,
    file_id TEXT NOT NULL,
    x REAL NOT NULL,
    y REAL NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (hub_hash, file_id)
);

CREATE INDEX IF NOT EXISTS idx_graph_layout_cache_hub ON graph_layout_cache (hub_hash);
