// The symbol navigator's dialog: what it says for each kind of outline, and the jump.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { appBus, type AppBusEvents } from "../../shell/appBus";
import { installFakeHost, type FakeHost } from "../../testing/fakeHost";
import { SymbolNavigator, useSymbolNavigatorStore } from "./SymbolNavigator";

const FILE = "/h/notes.txt";
let host: FakeHost;
let opened: AppBusEvents["editor.openFile"][];
let off: () => void;

beforeEach(() => {
  host = installFakeHost();
  opened = [];
  off = appBus.on("editor.openFile", (e) => opened.push(e));
});
afterEach(() => {
  cleanup();
  off();
  act(() => useSymbolNavigatorStore.getState().close());
  delete window.__QUELLORN__;
});

const outline = (language: string, names: string[]) => ({
  file: FILE, language, parsed_ms: 1,
  items: names.map((name, i) => ({ kind: "function", name, line: i + 3, column: 5, end_line: i + 4 })),
});

function openFor(filePath: string | null) {
  render(<SymbolNavigator />);
  act(() => useSymbolNavigatorStore.getState().open(filePath));
}

describe("SymbolNavigator", () => {
  it.each([
    ["an unsupported language", () => outline("plain", []), "Outline not yet supported for this language."],
    ["a file without symbols", () => outline("typescript", []), "No symbols found in this file."],
    ["a file outside the hives", () => { throw { code: "sandbox", message: { code: "path_escape", message: "outside every hive" } }; }, "Failed to parse: sandbox: outside every hive"],
  ])("for %s says so", async (_name, answer, text) => {
    host.handlers.tree_sitter_outline = answer;
    openFor(FILE);
    await waitFor(() => expect(screen.getByText(text)).toBeTruthy());
  });

  it("asks for an editor when there is no file", () => {
    openFor(null);
    expect(screen.getByText("Focus an editor pane and reopen to list symbols.")).toBeTruthy();
    expect(host.callsOf("tree_sitter_outline")).toEqual([]);
  });

  it("filters the outline and jumps to the chosen symbol", async () => {
    host.handlers.tree_sitter_outline = () => outline("typescript", ["alpha", "beta", "alphabet"]);
    openFor(FILE);
    await waitFor(() => expect(screen.getAllByRole("option")).toHaveLength(3));
    expect(screen.getByText("typescript · 3")).toBeTruthy();
    const input = screen.getByRole("combobox");
    fireEvent.change(input, { target: { value: "ALPHA" } });
    expect(screen.getAllByRole("option").map((o) => o.id)).toEqual(["sn-3-5", "sn-5-5"]);
    fireEvent.change(input, { target: { value: "gamma" } });
    expect(screen.getByText('No symbols match "gamma".')).toBeTruthy();
    fireEvent.change(input, { target: { value: "alpha" } });
    fireEvent.keyDown(input, { key: "End" });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(opened).toEqual([{ filePath: FILE, cursor: { line: 5, column: 5 } }]);
    expect(useSymbolNavigatorStore.getState()).toMatchObject({ isOpen: false, filePath: FILE });
  });
});
