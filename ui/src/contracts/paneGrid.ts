// A hive's pane grid as the page stores it in the hive's `layout_json`: the grid
// library's own serialized form. Only the outline is checked here; the library
// itself refuses a tree it cannot rebuild.
import { z } from "./zodSetup";

export const StoredGridLayoutSchema = z.object({
  grid: z
    .object({ root: z.unknown(), height: z.number(), width: z.number(), orientation: z.string() })
    // Any value will do as the root, but there must be one.
    .refine((grid) => "root" in grid, { message: "grid.root is missing" }),
  panels: z.record(z.string(), z.unknown()),
  activeGroup: z.string().optional(),
  floatingGroups: z.array(z.unknown()).optional(),
  popoutGroups: z.array(z.unknown()).optional(),
});
export type StoredGridLayout = z.infer<typeof StoredGridLayoutSchema>;
