-- A worker slot may run a command of the user's own instead of the CLI's.
ALTER TABLE hive_clis ADD COLUMN custom_command TEXT;
