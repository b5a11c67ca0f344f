import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { usePaletteStore } from "../paletteStore";
import { CommandPalette } from "./CommandPalette";
import { useCommandRegistry, type Command } from "./commandRegistry";
import { RECENT_KEY } from "./paletteRows";

const ran: string[] = [];
const commands: Command[] = [
  { id: "hive.new", label: "New Hive", category: "hive", shortcut: "Cmd+N", run: () => void ran.push("hive.new") },
  { id: "panes.split-right", label: "Split right", category: "panes", run: () => void ran.push("split") },
  { id: "boom", label: "Explode", category: "panes", run: () => Promise.reject("not an error") },
];

beforeEach(() => {
  ran.length = 0;
  localStorage.clear();
  useCommandRegistry.setState({ commands: new Map() });
  commands.forEach((c) => useCommandRegistry.getState().register(c));
});
afterEach(() => {
  act(() => usePaletteStore.getState().setOpen(false));
  cleanup();
});

const input = () => screen.getByPlaceholderText("Type a command…");

describe("command palette", () => {
  it("runs the fuzzy match with Enter, closes and remembers it", async () => {
    render(<CommandPalette />);
    act(() => usePaletteStore.getState().setOpen(true));
    expect(screen.getByRole("option", { name: /New Hive/ })).toHaveProperty("id", "cmd-hive.new");
    expect(screen.getByText(/Ctrl\+N/)).toBeTruthy();
    fireEvent.change(input(), { target: { value: "splt" } });
    await act(async () => void fireEvent.keyDown(input(), { key: "Enter" }));
    expect(ran).toEqual(["split"]);
    expect(usePaletteStore.getState().open).toBe(false);
    expect(JSON.parse(localStorage.getItem(RECENT_KEY)!)).toEqual(["panes.split-right"]);
  });

  it("moves with the arrows and keeps the palette open with the failure", async () => {
    render(<CommandPalette />);
    act(() => usePaletteStore.getState().setOpen(true));
    fireEvent.keyDown(input(), { key: "End" });
    fireEvent.keyDown(input(), { key: "ArrowDown" });
    expect(input().getAttribute("aria-activedescendant")).toBe("cmd-boom");
    await act(async () => void fireEvent.keyDown(input(), { key: "Enter" }));
    expect(screen.getByRole("alert").textContent).toBe("Command failed");
    expect(usePaletteStore.getState().open).toBe(true);
    // The failed command is now the most recent one and heads the list.
    fireEvent.keyDown(input(), { key: "ArrowUp" });
    expect(input().getAttribute("aria-activedescendant")).toBe("cmd-hive.new");
    fireEvent.keyDown(input(), { key: "Home" });
    expect(input().getAttribute("aria-activedescendant")).toBe("cmd-boom");
  });

  it("gives the focus back where it was, unless the command moved it", async () => {
    const frame = () => act(() => new Promise<void>((r) => requestAnimationFrame(() => r())));
    const before = document.createElement("button");
    const opened = document.createElement("input");
    document.body.append(before, opened);
    useCommandRegistry.getState().register({ id: "picker.open", label: "Open picker", category: "hive", run: () => opened.focus() });
    render(<CommandPalette />);
    for (const [query, expected] of [["splt", before], ["open picker", opened]] as const) {
      before.focus();
      act(() => usePaletteStore.getState().setOpen(true));
      fireEvent.change(input(), { target: { value: query } });
      await act(async () => void fireEvent.keyDown(input(), { key: "Enter" }));
      await frame();
      await frame();
      expect(document.activeElement).toBe(expected);
    }
    before.remove();
    opened.remove();
  });

  it("says when nothing matches", () => {
    render(<CommandPalette />);
    act(() => usePaletteStore.getState().setOpen(true));
    fireEvent.change(input(), { target: { value: "qqqq" } });
    expect(screen.getByText("No commands match “qqqq”.")).toBeTruthy();
    fireEvent.keyDown(input(), { key: "Enter" });
    expect(ran).toEqual([]);
  });
});
