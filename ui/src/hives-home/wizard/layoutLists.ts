// Saved layout presets, recently launched layouts and room presets, as the wizard's layout step lists them.
import { LayoutTreeSchema } from "../../contracts/layoutTree";
import type { LayoutPreset, RecentLayout } from "../../contracts/recents";
import type { RoomPreset } from "../../contracts/roomPresets";
import { GRID_SIZES, gridPreset, paneCount, type LayoutTree } from "./layoutTree";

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
    return parsed.success ? parsed.data : null;
  } catch {
    return null;
  }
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

export function distributionSummary(preset: RoomPreset): string {
  const parts = preset.default_cli_distribution.map((d) => `${d.count}× ${d.cli_id}`).join(" + ");
  return preset.queen_mode === "active" ? `${parts} · Vidov active` : parts;
}
