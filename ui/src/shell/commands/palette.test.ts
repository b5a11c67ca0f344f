import { describe, expect, it } from "vitest";
import type { Command } from "./commandRegistry";
import { useCommandRegistry } from "./commandRegistry";
import { paletteRows, pushRecent, readRecent, RECENT_KEY, writeRecent } from "./paletteRows";
import { displayShortcut } from "./shortcutDisplay";

const cmd = (id: string, label: string): Command => ({ id, label, category: "panes", run: () => {} });
const commands = [
  cmd("hive.new", "New Hive"),
  cmd("panes.split-right", "Split right"),
  cmd("panes.split-down", "Split down"),
  cmd("terminal.new", "New terminal"),
  ...Array.from({ length: 8 }, (_, i) => cmd(`x.${i}`, `Extra ${i}`)),
];

describe("palette rows", () => {
  it("lists registered recents first, then the rest, eight at most", () => {
    expect(paletteRows(commands, "", []).map((c) => c.id)).toEqual(commands.slice(0, 8).map((c) => c.id));
    const rows = paletteRows(commands, "", ["gone", "terminal.new", "x.7"]);
    expect(rows.map((c) => c.id).slice(0, 4)).toEqual(["terminal.new", "x.7", "hive.new", "panes.split-right"]);
    expect(rows).toHaveLength(8);
  });

  it("ranks fuzzy matches of the label, best first", () => {
    expect(paletteRows(commands, "spldn", []).map((c) => c.id)).toEqual(["panes.split-down"]);
    expect(paletteRows(commands, "split", []).map((c) => c.id).sort()).toEqual(["panes.split-down", "panes.split-right"]);
    expect(paletteRows(commands, "new term", [])[0]?.id).toBe("terminal.new");
    expect(paletteRows(commands, "zzzz", [])).toEqual([]);
  });

  it("keeps five recent ids without duplicates and survives bad storage", () => {
    let recent: string[] = [];
    for (const id of ["a", "b", "c", "d", "e", "f"]) recent = pushRecent(recent, id);
    expect(recent).toEqual(["f", "e", "d", "c", "b"]);
    expect(pushRecent(recent, "c")).toEqual(["c", "f", "e", "d", "b"]);

    const store = new Map<string, string>();
    const storage = { getItem: (k: string) => store.get(k) ?? null, setItem: (k: string, v: string) => void store.set(k, v) };
    writeRecent(recent, storage);
    expect(readRecent(storage)).toEqual(recent);
    for (const [text, expected] of [
      ["{", []],
      ['{"a":1}', []],
      ['["a",1,null,"b","c","d","e","f"]', ["a", "b", "c", "d", "e"]],
    ] as const) {
      store.set(RECENT_KEY, text);
      expect(readRecent(storage)).toEqual(expected);
    }
    expect(readRecent({ getItem: () => { throw new Error("blocked"); } })).toEqual([]);
    expect(() => writeRecent(["a"], { setItem: () => { throw new Error("full"); } })).not.toThrow();
  });
});

describe("command registry", () => {
  it("replaces in place, unregisters and runs by id", async () => {
    const reg = useCommandRegistry.getState();
    const ran: string[] = [];
    reg.register({ ...cmd("a", "A"), run: () => void ran.push("a1") });
    const offB = reg.register(cmd("b", "B"));
    reg.register({ ...cmd("a", "A2"), run: () => void ran.push("a2") });
    expect([...useCommandRegistry.getState().commands.keys()]).toEqual(["a", "b"]);
    expect(await reg.runCommand("a")).toBe(true);
    expect(ran).toEqual(["a2"]);
    offB();
    expect(await reg.runCommand("b")).toBe(false);
    reg.register({ ...cmd("c", "C"), run: async () => { throw new Error("boom"); } });
    await expect(reg.runCommand("c")).rejects.toThrow("boom");
  });
});

describe("shortcut display", () => {
  it.each([
    ["Cmd+Shift+Q", false, "Ctrl+Shift+Q"],
    ["Cmd+Shift+Q", true, "⌘⇧Q"],
    ["⌘⌥B", false, "Ctrl+Alt+B"],
    ["F11", false, "F11"],
    ["Meta+k", false, "Super+K"],
    ["Cmd+\\", false, "Ctrl+\\"],
    ["ArrowLeft", true, "←"],
  ])("%s on mac=%s shows %s", (text, mac, expected) => {
    expect(displayShortcut(text, mac)).toBe(expected);
  });
});
