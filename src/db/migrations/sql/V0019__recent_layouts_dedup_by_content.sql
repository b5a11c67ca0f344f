-- One row per distinct layout text: the most recently used row of each text
-- survives, and of two rows used in the same second the later-inserted one.
DELETE FROM recent_layouts
WHERE rowid IN (
    SELECT rowid FROM (
        SELECT rowid,
               ROW_NUMBER() OVER (PARTITION BY layout_json ORDER BY used_at DESC, rowid DESC) AS rank_in_text
        FROM recent_layouts
    )
    WHERE rank_in_text > 1
);

CREATE UNIQUE INDEX IF NOT EXISTS idx_recent_layouts_layout_json ON recent_layouts (layout_json);
