import { describe, expect, it, vi } from "vitest";
import { makeFakeEmulator } from "./fakeEmulator";
import { handleTerminalKey, handleTerminalWheel, type KeyActions } from "./terminalInput";

function actions(isMac = false, clipboardText = "") {
  return {
    isMac,
    openSearch: vi.fn(),
    sendInterrupt: vi.fn(),
    readClipboard: vi.fn(async () => clipboardText),
    writeClipboard: vi.fn(async () => {}),
  } satisfies KeyActions;
}

const key = (k: string, mods: KeyboardEventInit = { ctrlKey: true }, type = "keydown") =>
  new KeyboardEvent(type, { key: k, cancelable: true, ...mods });

describe("terminal keys", () => {
  it("Ctrl+C with a selection copies it and sends nothing; without one the emulator interrupts", () => {
    const emulator = makeFakeEmulator();
    const a = actions();
    emulator.selection = "some output";
    const withSelection = key("c");
    expect(handleTerminalKey(withSelection, emulator, a)).toBe(false);
    expect(withSelection.defaultPrevented).toBe(true);
    expect(a.writeClipboard).toHaveBeenCalledWith("some output");
    expect(a.sendInterrupt).not.toHaveBeenCalled();

    emulator.selection = "";
    expect(handleTerminalKey(key("c"), emulator, a)).toBe(true);
    expect(a.writeClipboard).toHaveBeenCalledTimes(1);
    expect(a.sendInterrupt).not.toHaveBeenCalled();
  });

  it("Cmd+C without a selection on macOS sends the interrupt itself; Ctrl+C there goes to the emulator", () => {
    const emulator = makeFakeEmulator();
    const a = actions(true);
    expect(handleTerminalKey(key("c", { metaKey: true }), emulator, a)).toBe(false);
    expect(a.sendInterrupt).toHaveBeenCalledTimes(1);
    expect(handleTerminalKey(key("c", { ctrlKey: true }), emulator, a)).toBe(true);
  });

  it("Ctrl+V pastes non-empty clipboard text, Ctrl+F opens the search, each acted on once per press", async () => {
    const emulator = makeFakeEmulator();
    const a = actions(false, "ls -la");
    for (const type of ["keydown", "keypress", "keyup"]) {
      expect(handleTerminalKey(key("v", { ctrlKey: true }, type), emulator, a)).toBe(false);
      expect(handleTerminalKey(key("F", { ctrlKey: true }, type), emulator, a)).toBe(false);
    }
    await vi.waitFor(() => expect(emulator.pasted).toEqual(["ls -la"]));
    expect(a.openSearch).toHaveBeenCalledTimes(1);

    const empty = actions(false, "");
    handleTerminalKey(key("v"), emulator, empty);
    await Promise.resolve();
    expect(empty.readClipboard).toHaveBeenCalled();
    expect(emulator.pasted).toEqual(["ls -la"]);
  });

  it("other keys and unmodified letters go to the emulator", () => {
    const emulator = makeFakeEmulator();
    const a = actions();
    for (const event of [key("a"), key("f", {}), key("c", { altKey: true }), key("Enter")]) {
      expect(handleTerminalKey(event, emulator, a)).toBe(true);
    }
    expect(a.openSearch).not.toHaveBeenCalled();
  });
});

describe("terminal wheel", () => {
  it.each([
    { deltaY: 3, deltaMode: 1, lines: 3 },
    { deltaY: -54, deltaMode: 0, lines: -3 },
    { deltaY: 4, deltaMode: 0, lines: 1 },
    { deltaY: -2, deltaMode: 0, lines: -1 },
    { deltaY: 100, deltaMode: 0, lines: 6 },
  ])("scrolls $lines lines for delta $deltaY in mode $deltaMode", ({ deltaY, deltaMode, lines }) => {
    const emulator = makeFakeEmulator();
    const event = new WheelEvent("wheel", { deltaY, deltaMode, cancelable: true });
    expect(handleTerminalWheel(event, emulator)).toBe(false);
    expect(emulator.scrolled).toEqual([lines]);
    expect(event.defaultPrevented).toBe(true);
  });

  it("leaves the wheel to the emulator in the alternate screen", () => {
    const emulator = makeFakeEmulator();
    emulator.alternate = true;
    expect(handleTerminalWheel(new WheelEvent("wheel", { deltaY: 40 }), emulator)).toBe(true);
    expect(emulator.scrolled).toEqual([]);
  });
});
