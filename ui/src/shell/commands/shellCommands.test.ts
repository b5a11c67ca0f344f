import { describe, expect, it } from "vitest";
import { BUILTIN_BINDINGS } from "../keybindings/builtins";
import { paletteRows } from "./paletteRows";
import { shellCommands } from "./shellCommands";

describe("shell commands", () => {
  it("open the palette's empty list with New Hive first", () => {
    expect(paletteRows(shellCommands(), "", []).map((c) => c.label)).toEqual([
      "New Hive", "Close current Hive", "Toggle Vidov Drawer", "Previous Hive tab", "Next Hive tab",
      "Split right", "Split down", "Close active pane",
    ]);
  });

  it("have unique ids, nine switches and one per right-sidebar panel", () => {
    const ids = shellCommands().map((c) => c.id);
    expect(new Set(ids).size).toBe(ids.length);
    expect(ids.filter((id) => id.startsWith("hive.switch-by-index."))).toHaveLength(9);
    expect(ids.filter((id) => id.startsWith("view.panel."))).toHaveLength(9);
  });

  it("cover the built-in bindings the shell owns", () => {
    const ids = new Set(shellCommands().map((c) => c.id));
    const owned = BUILTIN_BINDINGS.map((b) => b.command).filter((c) => ids.has(c));
    expect(owned).toEqual(expect.arrayContaining(["palette.open", "hive.new", "panes.split-down", "view.toggleRightSidebar"]));
  });
});
