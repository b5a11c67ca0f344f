// Each open hive's live grid by hive id, for areas that add panes to a hive's grid.
import type { DockviewApi } from "dockview";

export const gridRegistry = new Map<string, DockviewApi>();
