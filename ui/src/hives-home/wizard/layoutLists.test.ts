import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "../../testing/fakeHost";
import { gridPreset, splitPane } from "./layoutTree";
import { loadLayoutChoices, sourceOfChoice } from "./layoutLists";

afterEach(() => {
  delete window.__QUELLORN__;
  vi.restoreAllMocks();
});

describe("layout choices", () => {
  it("keeps presets that hold a layout tree and names recent layouts by their panes", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const odd = splitPane(gridPreset(2), "t0", "down").tree;
    installFakeHost({
      layout_presets_list: () => [
        { id: "lp1", name: "Mine", layout_json: JSON.stringify(odd), created_at: 1 },
        { id: "lp2", name: "Broken", layout_json: "{not json", created_at: 1 },
      ],
      recent_layouts_list: () => [{ id: "r1", layout_json: JSON.stringify(gridPreset(1)), used_at: 1 }],
    });
    const choices = await loadLayoutChoices();
    expect(choices.map((c) => c.name)).toEqual(["Mine", "1 pane"]);
    expect(sourceOfChoice(choices[0]!.layout)).toBe("recent");
    expect(sourceOfChoice(choices[1]!.layout)).toBe("grid-preset");
  });
});

describe("room presets", () => {
  it("keeps user presets with rp_ ids, drops malformed ones, and sums up the distribution", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { loadRoomPresets, distributionSummary } = await import("./layoutLists");
    const preset = (id: string, extra = {}) => ({
      id, name: id, description: "d", layout_json: gridPreset(2), default_cli_distribution: [{ cli_id: "claude", count: 1 }, { cli_id: "codex", count: 2 }],
      queen_mode: "active", is_builtin: false, ...extra,
    });
    installFakeHost({ room_presets_list: () => [preset("rp_0b6f"), preset("bad", { layout_json: { version: 2 } })] });
    const presets = await loadRoomPresets();
    expect(presets.map((p) => p.id)).toEqual(["rp_0b6f"]);
    expect(distributionSummary(presets[0]!)).toBe("1× claude + 2× codex · Vidov active");
  });
});
