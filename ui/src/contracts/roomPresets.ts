// Room presets as `room_presets_list` answers them.
import { z } from "./zodSetup";
import { KNOWN_CLI_IDS } from "./cliRegistry";
import { LayoutTreeSchema } from "./layoutTree";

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
