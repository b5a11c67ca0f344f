import { describe, expect, it, vi } from "vitest";
import { gridPreset, splitPane } from "./layoutTree";
import { readList } from "../../contracts/listReading";
import { RoomPresetSchema } from "../../contracts/roomPresets";
import { distributionSummary, layoutChoices, sourceOfChoice } from "./layoutLists";

describe("layout choices", () => {
  it("lists presets holding a layout tree first, removable, then up to five recent layouts named by their panes", () => {
    const odd = splitPane(gridPreset(2), "t0", "down").tree;
    const presets = [
      { id: "lp1", name: "Mine", layout_json: JSON.stringify(odd), created_at: 1 },
      { id: "lp2", name: "Broken", layout_json: "{not json", created_at: 1 },
      { id: "lp3", name: "Not a tree", layout_json: "null", created_at: 1 },
    ];
    const recents = [1, 2, 4, 6, 8, 12].map((n, i) => ({ id: `r${i}`, layout_json: JSON.stringify(gridPreset(n)), used_at: 1 }));
    const choices = layoutChoices(presets, recents);
    expect(choices.map((c) => [c.name, c.presetId])).toEqual([
      ["Mine", "lp1"], ["1 pane", null], ["2 panes", null], ["4 panes", null], ["6 panes", null], ["8 panes", null],
    ]);
    expect(sourceOfChoice(choices[0]!.layout)).toBe("recent");
    expect(sourceOfChoice(choices[1]!.layout)).toBe("grid-preset");
  });
});

describe("room presets", () => {
  it("keeps user presets with rp_ ids, drops malformed ones, and sums up the distribution", () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const preset = (id: string, extra = {}) => ({
      id, name: id, description: "d", layout_json: gridPreset(2), default_cli_distribution: [{ cli_id: "claude", count: 1 }, { cli_id: "codex", count: 2 }],
      queen_mode: "active", is_builtin: false, ...extra,
    });
    const answer = [preset("rp_0b6f"), preset("bad", { layout_json: { version: 2 } })];
    const presets = readList(RoomPresetSchema, answer, { area: "hives", command: "room_presets_list" });
    expect(presets.map((p) => p.id)).toEqual(["rp_0b6f"]);
    expect(log).toHaveBeenCalledWith('[hives] room_presets_list element 1 (id "bad") left out:', expect.anything());
    expect(distributionSummary(presets[0]!)).toBe("1× claude + 2× codex · Vidov active");
    expect(distributionSummary({ ...presets[0]!, queen_mode: "standby" })).toBe("1× claude + 2× codex");
  });
});
