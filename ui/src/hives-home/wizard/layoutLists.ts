// Saved layout presets and recently launched layouts, as the wizard's Recent tab lists them.
import { invoke } from "../../contracts/bridge";
import { z } from "../../contracts/zodSetup";
import { GRID_SIZES, LayoutTreeSchema, gridPreset, paneCount, type LayoutTree } from "./layoutTree";

const PresetSchema = z.object({ id: z.string(), name: z.string(), layout_json: z.string(), created_at: z.int() });
const RecentLayoutSchema = z.object({ id: z.string(), layout_json: z.string(), used_at: z.int() });

export interface LayoutChoice {
  key: string;
  name: string;
  layout: LayoutTree;
}

function treeOf(text: string): LayoutTree | null {
  try {
    const parsed = LayoutTreeSchema.safeParse(JSON.parse(text));
    return parsed.success ? (parsed.data as LayoutTree) : null;
  } catch {
    return null;
  }
}

async function quietList(command: string, args: Record<string, unknown> = {}): Promise<unknown[]> {
  try {
    const value = await invoke(command, args);
    return Array.isArray(value) ? value : [];
  } catch (error) {
    console.error(`[wizard] invoke ${command} failed`, error);
    return [];
  }
}

/** Saved presets whose text is a layout tree, then the first five recent layouts named by their pane count. */
export async function loadLayoutChoices(): Promise<LayoutChoice[]> {
  const [presets, recents] = await Promise.all([quietList("layout_presets_list"), quietList("recent_layouts_list", { limit: 5 })]);
  const choices: LayoutChoice[] = [];
  for (const p of presets) {
    const parsed = PresetSchema.safeParse(p);
    const layout = parsed.success ? treeOf(parsed.data.layout_json) : null;
    if (parsed.success && layout) choices.push({ key: parsed.data.id, name: parsed.data.name, layout });
  }
  for (const r of recents.slice(0, 5)) {
    const parsed = RecentLayoutSchema.safeParse(r);
    const layout = parsed.success ? treeOf(parsed.data.layout_json) : null;
    if (!parsed.success || !layout) continue;
    const n = paneCount(layout);
    choices.push({ key: parsed.data.id, name: `${n} pane${n === 1 ? "" : "s"}`, layout });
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

export async function loadRoomPresets(): Promise<RoomPreset[]> {
  const presets: RoomPreset[] = [];
  for (const p of await quietList("room_presets_list")) {
    const parsed = RoomPresetSchema.safeParse(p);
    if (!parsed.success) {
      console.warn("[wizard] dropped invalid room preset", parsed.error);
      continue;
    }
    const r = parsed.data;
    presets.push({ id: r.id, name: r.name, description: r.description, layout: r.layout_json as LayoutTree, distribution: r.default_cli_distribution, queenMode: r.queen_mode });
  }
  return presets;
}

export function distributionSummary(preset: RoomPreset): string {
  const parts = preset.distribution.map((d) => `${d.count}× ${d.cli_id}`).join(" + ");
  return preset.queenMode === "active" ? `${parts} · Vidov active` : parts;
}
