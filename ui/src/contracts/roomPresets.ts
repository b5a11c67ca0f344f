// Room presets as `room_presets_list` answers them, and the layout tree they carry.
import { z } from "./zodSetup";

export const KNOWN_CLI_IDS = ["claude", "codex", "opencode", "aider", "cline", "goose", "cursor"] as const;
export const PANE_WIDGETS = [
  "terminal", "editor", "file-tree", "source-control", "plan-view", "memory", "drone-reviews", "diff", "search",
  "mailbox", "vrask-pane", "ship-pane", "tests-pane", "diff-viewer",
] as const;

export type LayoutNode =
  | { type: "pane"; widget: (typeof PANE_WIDGETS)[number]; id: string }
  | { type: "split"; direction: "horizontal" | "vertical"; ratio: number; children: LayoutNode[] };

export const LayoutNodeSchema: z.ZodType<LayoutNode> = z.lazy(() =>
  z.discriminatedUnion("type", [
    z.object({ type: z.literal("pane"), widget: z.enum(PANE_WIDGETS), id: z.string().min(1) }),
    z.object({
      type: z.literal("split"),
      direction: z.enum(["horizontal", "vertical"]),
      ratio: z.number().min(0).max(1),
      children: z.array(LayoutNodeSchema).min(2),
    }),
  ]),
);

export const LayoutTreeSchema = z.object({ version: z.literal(1), root: LayoutNodeSchema });
export type LayoutTree = z.infer<typeof LayoutTreeSchema>;

export const CliSlotAllocationSchema = z.object({
  cli_id: z.enum(KNOWN_CLI_IDS),
  count: z.int().min(1),
  model_variant: z.string().optional(),
});
export type CliSlotAllocation = z.infer<typeof CliSlotAllocationSchema>;

// Built-in presets have kebab-case ids; the ones the user saved are "rp_" and a UUID.
export const ROOM_PRESET_ID = /^(rp_)?[a-z0-9-]+$/;

export const RoomPresetSchema = z.object({
  id: z.string().regex(ROOM_PRESET_ID),
  name: z.string().min(1),
  description: z.string().min(1),
  layout_json: LayoutTreeSchema,
  default_cli_distribution: z.array(CliSlotAllocationSchema).min(1),
  queen_mode: z.enum(["standby", "active"]),
  is_builtin: z.boolean(),
});

export type RoomPreset = z.infer<typeof RoomPresetSchema>;

/** The built-in presets' resource file; the page never reads it, the backend does. */
export const RoomPresetsFileSchema = z.object({ schema_version: z.literal(1), presets: z.array(RoomPresetSchema).min(4) });
export type RoomPresetsFile = z.infer<typeof RoomPresetsFileSchema>;

/** Reads a `room_presets_list` answer element by element; a bad element is dropped with a warning. */
export function readRoomPresets(value: unknown): RoomPreset[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((element) => {
    const parsed = RoomPresetSchema.safeParse(element);
    if (parsed.success) return [parsed.data];
    console.warn("[wizard] dropped invalid room preset", parsed.error);
    return [];
  });
}
