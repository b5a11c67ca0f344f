import { describe, expect, it, vi } from "vitest";
import presetsText from "./fixtures/room-presets.json?raw";
import { HiveRecordSchema } from "./hives";
import { readList } from "./listReading";
import { RoomPresetSchema } from "./roomPresets";

const readRoomPresets = (value: unknown) => readList(RoomPresetSchema, value, { area: "hives", command: "room_presets_list" });

const hive = (name: string) => ({
  id: "h", name, path: "/p", color: "jade", layout_json: null, current_room_preset: null, shell_path: null,
  created_at: 1, updated_at: 2, archived_at: null,
});

describe("hive names are counted in code points", () => {
  it.each([
    ["a".repeat(100), true],
    ["a".repeat(101), false],
    ["🐝".repeat(100), true],
    ["🐝".repeat(101), false],
    ["", false],
  ])("%#", (name, ok) => {
    expect(HiveRecordSchema.safeParse(hive(name)).success).toBe(ok);
  });
});

describe("room presets", () => {
  it("reads built-in and user presets as the backend writes them, without created_at", () => {
    const presets = readRoomPresets(JSON.parse(presetsText));
    expect(presets.map((p) => p.id)).toEqual(["solo-dev", "rp_0f8e2c1a-9b7d-4e3f-a2b1-c0d9e8f7a6b5"]);
    expect(presets[0]).not.toHaveProperty("created_at");
  });

  it("drops an invalid element with a logged reason and keeps the rest", () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const [good, user] = JSON.parse(presetsText);
    const bad = [
      { ...good, id: "Solo_Dev" },
      { ...good, id: "xp_abc" },
      { ...good, layout_json: JSON.stringify(good.layout_json) },
      { ...good, default_cli_distribution: [{ cli_id: "claude", count: 1, model_variant: null }] },
      { ...good, default_cli_distribution: [{ cli_id: "gpt", count: 1 }] },
      { ...user, layout_json: { version: 1, root: { type: "split", direction: "horizontal", ratio: 0.5, children: [good.layout_json.root] } } },
    ];
    for (const b of bad) expect(RoomPresetSchema.safeParse(b).success).toBe(false);
    expect(readRoomPresets([...bad, user]).map((p) => p.id)).toEqual([user.id]);
    expect(log).toHaveBeenCalledTimes(bad.length);
    expect(() => readRoomPresets({})).toThrow("room_presets_list: expected an array");
    log.mockRestore();
  });
});
