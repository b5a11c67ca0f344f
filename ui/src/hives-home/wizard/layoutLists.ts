// Saved layout presets, recently launched layouts and room presets, as the wizard's layout step lists them.
import { z } from "../../contracts/zodSetup";
import { GRID_SIZES, LayoutTreeSchema, gridPreset, paneCount, type LayoutTree } from "./layoutTree";

export const LayoutPresetSchema = z.object({ id: z.string(), name: z.string(), layout_json: z.string(), created_at: z.int() });
export type LayoutPreset = z.infer<typeof LayoutPresetSchema>;
export const RecentLayoutSchema = z.object({ id: z.string(), layout_json: z.string(), used_at: z.int() });
export type RecentLayout = z.infer<typeof RecentLayoutSchema>;

export const RECENT_LAYOUTS_SHOWN = 5;
export const PRESET_NAME_MAX = 80;

export interface LayoutChoice {
  key: string;
  name: string;
  layout: LayoutTree;
  /** Set for a saved preset, which the user can remove. */
  presetId: string | null;
}

export function treeOf(text: string): LayoutTree | null {
  try {
    const parsed = LayoutTreeSchema.safeParse(JSON.parse(text));
    return parsed.success ? (parsed.data as LayoutTree) : null;
  } catch {
    return null;
  }
}

/** The elements of a list answer that match the schema; anything else than a list is null, so the caller keeps its old list. */
export function validElements<T>(schema: z.ZodType<T>, value: unknown, warning?: string): T[] | null {
  if (!Array.isArray(value)) return null;
  const kept: T[] = [];
  for (const element of value) {
    const parsed = schema.safeParse(element);
    if (parsed.success) kept.push(parsed.data);
    else if (warning) console.warn(warning, parsed.error);
  }
  return kept;
}

/** Saved presets whose text is a layout tree, then the first five recent layouts named by their pane count. */
export function layoutChoices(presets: LayoutPreset[], recents: RecentLayout[]): LayoutChoice[] {
  const choices: LayoutChoice[] = [];
  for (const p of presets) {
    const layout = treeOf(p.layout_json);
    if (layout) choices.push({ key: p.id, name: p.name, layout, presetId: p.id });
  }
  for (const r of recents.slice(0, RECENT_LAYOUTS_SHOWN)) {
    const layout = treeOf(r.layout_json);
    if (!layout) continue;
    const n = paneCount(layout);
    choices.push({ key: r.id, name: `${n} pane${n === 1 ? "" : "s"}`, layout, presetId: null });
  }
  return choices;
}

/** A chosen layout equal to a grid preset counts as that preset. */
export function sourceOfChoice(layout: LayoutTree): "grid-preset" | "recent" {
  const text = JSON.stringify(layout);
  return GRID_SIZES.some((n) => JSON.stringify(gridPreset(n)) === text) ? "grid-preset" : "recent";
}

// User presets carry ids such as "rp_<uuid>", so the id is any non-empty text here.
const RoomPresetSchema = z.object({
  id: z.string().min(1),
  name: z.string(),
  description: z.string(),
  layout_json: LayoutTreeSchema,
  default_cli_distribution: z.array(z.object({ cli_id: z.string(), count: z.int().min(0) })),
  queen_mode: z.string(),
  is_builtin: z.boolean(),
});
export interface RoomPreset {
  id: string;
  name: string;
  description: string;
  layout: LayoutTree;
  distribution: { cli_id: string; count: number }[];
  queenMode: string;
}

/** The room presets of a `room_presets_list` answer; a malformed one is dropped with a warning. Null when the answer is no list. */
export function roomPresetsOf(value: unknown): RoomPreset[] | null {
  const kept = validElements(RoomPresetSchema, value, "[wizard] dropped invalid room preset");
  return kept?.map((r) => ({ id: r.id, name: r.name, description: r.description, layout: r.layout_json as LayoutTree, distribution: r.default_cli_distribution, queenMode: r.queen_mode })) ?? null;
}

export function distributionSummary(preset: RoomPreset): string {
  const parts = preset.distribution.map((d) => `${d.count}× ${d.cli_id}`).join(" + ");
  return preset.queenMode === "active" ? `${parts} · Vidov active` : parts;
}
