import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { KeybindingListSchema, type Keybinding } from "../../contracts/keybinding";
import { BUILTIN_BINDINGS } from "./builtins";
import { canonicalChord, detectMac, strokesOfEvent } from "./chords";
import { loadBindings, mergeBindings } from "./merge";
import { closeBracketsKeymap } from "@codemirror/autocomplete";
import { defaultKeymap, historyKeymap } from "@codemirror/commands";
import { foldKeymap } from "@codemirror/language";
import { searchKeymap } from "@codemirror/search";
import type { KeyBinding } from "@codemirror/view";
import { FIELD_OWNED_STROKES, installKeyResolver, passesFieldsByKind, PENDING_MS } from "./resolver";
import fixtureText from "../../contracts/fixtures/keybindings.json?raw";
// The README tells users how to give keys back to the shell; its example must keep working.
import readme from "../../../../README.md?raw";

describe("chords", () => {
  it.each([
    ["Mod + K", false, "ctrl+k"],
    ["Shift+Mod+k", false, "ctrl+shift+k"],
    ["Shift+Mod+k", true, "meta+shift+k"],
    ["Mod+K  W", false, "ctrl+k w"],
    ["  cmd+OPTION+control+x ", false, "meta+ctrl+alt+x"],
    ["Mod+Shift+\\", false, "ctrl+shift+\\"],
    ["a+b+Ctrl", false, "ctrl+b"],
    ["F11", false, "f11"],
  ])("%j on mac=%s is %j", (chord, mac, expected) => {
    expect(canonicalChord(chord, mac)).toBe(expected);
  });

  it("detects a Mac from the user-agent platform first, then the platform text", () => {
    expect(detectMac({ userAgentData: { platform: "macOS" }, platform: "Linux" })).toBe(true);
    expect(detectMac({ userAgentData: { platform: "Linux" }, platform: "MacIntel" })).toBe(false);
    expect(detectMac({ platform: "iPad" })).toBe(true);
    expect(detectMac({ platform: "Linux x86_64" })).toBe(false);
  });

  it("names a shifted printable key also by its physical key", () => {
    const press = { metaKey: false, ctrlKey: true, altKey: false, shiftKey: true };
    expect(strokesOfEvent({ ...press, key: "|", code: "Backslash" })).toEqual(["ctrl+shift+|", "ctrl+shift+\\"]);
    expect(strokesOfEvent({ ...press, key: "F", code: "KeyF" })).toEqual(["ctrl+shift+f"]);
    expect(strokesOfEvent({ ...press, key: "Shift", code: "ShiftLeft" })).toEqual(["ctrl+shift"]);
  });
});

describe("merging user bindings", () => {
  it("replaces built-ins in place and appends new ids in file order", () => {
    const user: Keybinding[] = [
      { id: "mine", command: "palette.open", chord: "Mod+J" },
      { id: "default.hive.close", command: "hive.new", chord: "Mod+Shift+W" },
    ];
    const merged = mergeBindings(BUILTIN_BINDINGS, user);
    expect(BUILTIN_BINDINGS).toHaveLength(36);
    expect(merged).toHaveLength(37);
    expect(merged[3]).toEqual(user[1]);
    expect(merged[36]).toEqual(user[0]);
    expect(mergeBindings(BUILTIN_BINDINGS, [])).toEqual(BUILTIN_BINDINGS);
  });

  it("leaves out only the bindings it cannot use, and ignores a file that is no list and a failed read", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const bad = [
      { id: "ok", command: "x", chord: "K" },
      { id: "bad", command: "x", chord: "L", when: "search.focused" },
      { id: "", command: "x", chord: "M" },
    ];
    expect(await loadBindings(async () => bad)).toEqual([...BUILTIN_BINDINGS, { id: "ok", command: "x", chord: "K" }]);
    expect(log.mock.calls.map((c) => c[0])).toEqual([
      '[keybindings] read_user_bindings element 1 (id "bad") left out:',
      '[keybindings] read_user_bindings element 2 (id "") left out:',
    ]);
    expect(await loadBindings(async () => ({ id: "ok" }))).toEqual(BUILTIN_BINDINGS);
    expect(warn).toHaveBeenCalledWith("[keybindings] user override file is malformed, ignoring", { id: "ok" });
    expect(await loadBindings(async () => Promise.reject("io: x"))).toEqual(BUILTIN_BINDINGS);
    expect(warn).toHaveBeenCalledWith("[keybindings] failed to load user overrides", "io: x");
    warn.mockClear();
    expect(await loadBindings(async () => null)).toEqual(BUILTIN_BINDINGS);
    expect(warn).not.toHaveBeenCalled();
    warn.mockRestore();
  });

  it("reads the file the backend writes", async () => {
    const text = fixtureText;
    const parsed = KeybindingListSchema.parse(JSON.parse(text));
    expect(parsed.map((b) => b.when)).toEqual([undefined, "terminal.focused", "global"]);
    const merged = await loadBindings(async () => JSON.parse(text));
    expect(merged[3]?.command).toBe("hive.new");
    expect(merged).toHaveLength(38);
  });
});

describe("key resolver", () => {
  let run: ReturnType<typeof vi.fn>;
  let uninstall: () => void;
  const registered = new Set(BUILTIN_BINDINGS.map((b) => b.command).filter((c) => c !== "git.open"));

  function install(extra: Keybinding[] = []) {
    uninstall?.();
    uninstall = installKeyResolver({
      bindings: mergeBindings(BUILTIN_BINDINGS, extra),
      isMac: false,
      hasCommand: (id) => registered.has(id) || extra.some((b) => b.command === id),
      runCommand: run,
      document,
    });
  }

  function press(key: string, mods: Partial<KeyboardEventInit> = {}, target: Element = document.activeElement ?? document.body) {
    const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...mods });
    target.dispatchEvent(event);
    return event;
  }

  beforeEach(() => {
    run = vi.fn();
    document.body.innerHTML = `
      <div data-keymap-context="terminal.focused"><button id="t">t</button><textarea id="ta"></textarea><textarea id="xt" class="xterm-helper-textarea"></textarea></div>
      <div data-keymap-context="editor.focused"><button id="e">e</button><div id="ed" contenteditable="true"></div></div>
      <div data-keymap-context="hive.focused"><button id="h">h</button></div>
      <div data-keymap-context="search.focused"><button id="s">s</button></div>
      <button id="g">g</button>`;
    install();
  });
  afterEach(() => {
    uninstall();
    vi.useRealTimers();
  });

  it.each([
    ["t", "panes.close-active"],
    ["e", "editor.tab.close"],
    ["g", "hive.close"],
    ["s", "hive.close"],
  ])("Ctrl+W with the focus in #%s runs %s", (id, command) => {
    (document.getElementById(id) as HTMLElement).focus();
    const event = press("w", { ctrlKey: true });
    expect(run).toHaveBeenCalledWith(command);
    expect(event.defaultPrevented).toBe(true);
  });

  it("binds arrows only inside the hive tab strip", () => {
    (document.getElementById("g") as HTMLElement).focus();
    expect(press("ArrowLeft").defaultPrevented).toBe(false);
    (document.getElementById("h") as HTMLElement).focus();
    press("ArrowLeft");
    expect(run).toHaveBeenCalledWith("hive.tab.prev");
  });

  it("leaves text fields their keys, except the palette and the drawer", () => {
    const ta = document.getElementById("ta") as HTMLTextAreaElement;
    ta.focus();
    expect(press("w", { ctrlKey: true }, ta).defaultPrevented).toBe(false);
    press("k", { ctrlKey: true }, ta);
    press("Q", { ctrlKey: true, shiftKey: true }, ta);
    expect(run.mock.calls).toEqual([["palette.open"], ["queen.toggle"]]);
  });

  // The editor's text area is a text field: what it types and edits with stays there,
  // while the finds, quick open and go to definition still reach the app.
  it.each([
    ["F12", { key: "F12" }, "editor.gotoDefinition"],
    ["Ctrl+Shift+F", { key: "F", ctrlKey: true, shiftKey: true, code: "KeyF" }, "search.find"],
    ["Ctrl+Shift+H", { key: "H", ctrlKey: true, shiftKey: true, code: "KeyH" }, "search.replace"],
    ["Ctrl+Shift+O", { key: "O", ctrlKey: true, shiftKey: true, code: "KeyO" }, "quickOpen.symbols"],
    ["Ctrl+P", { key: "p", ctrlKey: true, code: "KeyP" }, "quickOpen.files"],
    ["Ctrl+Shift+T", { key: "T", ctrlKey: true, shiftKey: true, code: "KeyT" }, "editor.tab.reopenClosed"],
    ["Ctrl+Shift+K (delete line)", { key: "K", ctrlKey: true, shiftKey: true, code: "KeyK" }, null],
    ["Ctrl+Shift+\\ (matching bracket)", { key: "|", ctrlKey: true, shiftKey: true, code: "Backslash" }, null],
    ["Ctrl+Shift+Z (redo)", { key: "Z", ctrlKey: true, shiftKey: true, code: "KeyZ" }, null],
    ["Ctrl+W", { key: "w", ctrlKey: true, code: "KeyW" }, null],
    ["Ctrl+N", { key: "n", ctrlKey: true, code: "KeyN" }, null],
    ["Shift+A", { key: "A", shiftKey: true, code: "KeyA" }, null],
  ] as const)("in the editor's text, %s runs %s", (_name, init, command) => {
    const ed = document.getElementById("ed") as HTMLElement;
    // jsdom has no content-editable focus: the field is told by the event's target.
    Object.defineProperty(ed, "isContentEditable", { value: true });
    (document.getElementById("e") as HTMLElement).focus();
    const { key, ...mods } = init;
    const event = press(key, mods, ed);
    expect(run.mock.calls).toEqual(command === null ? [] : [[command]]);
    expect(event.defaultPrevented).toBe(command !== null);
  });

  it("gives the terminal's own input area the terminal's and the global bindings", () => {
    const xt = document.getElementById("xt") as HTMLTextAreaElement;
    xt.focus();
    expect(press("w", { ctrlKey: true }, xt).defaultPrevented).toBe(true);
    press("\\", { ctrlKey: true, code: "Backslash" }, xt);
    expect(run.mock.calls).toEqual([["panes.close-active"], ["panes.split-right"]]);
  });

  it("gives a terminal's keys back to the shell with the README's bindings, which still work elsewhere", () => {
    const example = /## Keys in a terminal[\s\S]*?```json\n([\s\S]*?)```/.exec(readme)?.[1];
    expect(example).toBeDefined();
    install(KeybindingListSchema.parse(JSON.parse(example!)));
    const xt = document.getElementById("xt") as HTMLTextAreaElement;
    xt.focus();
    expect(press("w", { ctrlKey: true }, xt).defaultPrevented).toBe(false);
    expect(press("b", { ctrlKey: true }, xt).defaultPrevented).toBe(false);
    expect(press("W", { ctrlKey: true, shiftKey: true }, xt).defaultPrevented).toBe(true);
    (document.getElementById("h") as HTMLElement).focus();
    press("w", { ctrlKey: true });
    (document.getElementById("g") as HTMLElement).focus();
    press("B", { ctrlKey: true, shiftKey: true });
    expect(run.mock.calls).toEqual([["panes.close-active"], ["hive.close"], ["view.toggleLeftSidebar"]]);
  });

  it("fires split-down from Ctrl+Shift+\\ on a US layout", () => {
    press("|", { ctrlKey: true, shiftKey: true, code: "Backslash" });
    press("\\", { ctrlKey: true, code: "Backslash" });
    expect(run.mock.calls).toEqual([["panes.split-down"], ["panes.split-right"]]);
  });

  it("consumes a press bound to a missing command with a warning", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(press("G", { ctrlKey: true, shiftKey: true }).defaultPrevented).toBe(true);
    expect(run).not.toHaveBeenCalled();
    expect(warn).toHaveBeenCalledWith("[keybindings] missing command: git.open (binding default.git.open)");
    warn.mockRestore();
  });

  it("waits 1200 ms for the second stroke of a chord", () => {
    vi.useFakeTimers();
    install([{ id: "two", command: "mine", chord: "Mod+J W" }]);
    expect(press("j", { ctrlKey: true }).defaultPrevented).toBe(true);
    press("w");
    expect(run).toHaveBeenLastCalledWith("mine");

    press("j", { ctrlKey: true });
    vi.advanceTimersByTime(PENDING_MS + 1);
    expect(press("w").defaultPrevented).toBe(false);

    press("j", { ctrlKey: true });
    expect(press("x").defaultPrevented).toBe(false);
    expect(press("w").defaultPrevented).toBe(false);
    expect(run).toHaveBeenCalledTimes(1);
  });

  it("takes a complete chord before a longer one that starts with it", () => {
    install([{ id: "long", command: "mine", chord: "Mod+K W" }]);
    press("k", { ctrlKey: true });
    press("w");
    expect(run.mock.calls).toEqual([["palette.open"]]);
  });

  it("lets a built-in win over a user binding of the same chord and context", () => {
    install([{ id: "late", command: "mine", chord: "Mod+N" }]);
    press("n", { ctrlKey: true });
    expect(run.mock.calls).toEqual([["hive.new"]]);
  });
});

describe("keys the code editor keeps", () => {
  // CodeMirror writes "Shift-Mod-k"; "Mod" is Ctrl on Linux and Cmd on a Mac.
  function strokesOf(binding: KeyBinding, isMac: boolean): string[] {
    const key = (isMac ? binding.mac : binding.linux) ?? binding.key;
    if (!key) return [];
    const chord = key.replace(/-(?!$)/g, "+");
    return [chord, ...(binding.shift ? [`Shift+${chord}`] : [])].map((c) => canonicalChord(c, isMac));
  }

  it.each([false, true])("lets through from the editor no Ctrl+Shift or function key of its own (Mac %s)", (isMac) => {
    const keymaps = [defaultKeymap, historyKeymap, closeBracketsKeymap, searchKeymap, foldKeymap].flat();
    const reaching = keymaps
      .flatMap((b) => strokesOf(b, isMac))
      .filter((s) => passesFieldsByKind(s, isMac));
    expect(reaching.length).toBeGreaterThan(5);
    expect(reaching.filter((s) => !FIELD_OWNED_STROKES.has(s))).toEqual([]);
  });
});
