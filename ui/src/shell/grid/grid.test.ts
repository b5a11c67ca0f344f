import { afterEach, describe, expect, it, vi } from "vitest";
import { createDebouncedSave, flushPendingLayout, trackLayoutSave } from "./layoutSaver";
import { isStoredLayout, restoreLayout, type RestorableGrid } from "./layoutRestore";
import { WidgetRegistry } from "./widgetRegistry";

function fakeGrid(rejectJson = false) {
  const calls: { op: string; arg?: unknown }[] = [];
  const grid: RestorableGrid = {
    fromJSON: (layout) => {
      if (rejectJson) throw new Error("bad tree");
      calls.push({ op: "fromJSON", arg: layout });
    },
    clear: () => void calls.push({ op: "clear" }),
    addPanel: (o) => void calls.push({ op: "add", arg: o }),
  };
  return { grid, calls };
}

const stored = { grid: { root: { type: "branch", data: [] }, height: 600, width: 800, orientation: "HORIZONTAL" }, panels: {} };

describe("restoring a grid", () => {
  it.each([
    ["no text", null],
    ["garbage", "{not json"],
    ["a launch's layout tree", JSON.stringify({ type: "split", direction: "horizontal", children: [] })],
    ["an array", "[]"],
  ])("%s gives the four-terminal default", (_, text) => {
    const { grid, calls } = fakeGrid();
    restoreLayout(grid, "h1", text);
    expect(calls.map((c) => (c.arg as { id: string }).id)).toEqual(["h1:terminal:0", "h1:terminal:1", "h1:terminal:2", "h1:terminal:3"]);
    expect(calls.map((c) => (c.arg as { position?: unknown }).position)).toEqual([
      undefined,
      { referencePanel: "h1:terminal:0", direction: "right" },
      { referencePanel: "h1:terminal:0", direction: "below" },
      { referencePanel: "h1:terminal:1", direction: "below" },
    ]);
    expect((calls[3]?.arg as { title: string }).title).toBe("Terminal 4");
  });

  it("applies a stored layout, and falls back when the grid refuses it", () => {
    const ok = fakeGrid();
    restoreLayout(ok.grid, "h1", JSON.stringify(stored));
    expect(ok.calls).toEqual([{ op: "fromJSON", arg: stored }]);

    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const refused = fakeGrid(true);
    restoreLayout(refused.grid, "h1", JSON.stringify(stored));
    expect(refused.calls.map((c) => c.op)).toEqual(["clear", "add", "add", "add", "add"]);
    expect(warn).toHaveBeenCalledWith("[dockview] stored layout rejected by fromJSON, applying preset", expect.any(Error));
    warn.mockRestore();
    expect(isStoredLayout({ ...stored, grid: { ...stored.grid, width: "800" } })).toBe(false);
  });
});

describe("saving a grid's layout", () => {
  afterEach(() => vi.useRealTimers());

  it("saves the latest layout 500 ms after the last change", () => {
    vi.useFakeTimers();
    const save = vi.fn();
    const saver = createDebouncedSave(save);
    saver.schedule(() => "a");
    vi.advanceTimersByTime(400);
    saver.schedule(() => "b");
    vi.advanceTimersByTime(499);
    expect(save).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(save.mock.calls).toEqual([["b"]]);
    vi.advanceTimersByTime(2000);
    expect(save).toHaveBeenCalledTimes(1);
  });

  it("flushes a pending save when the hive closes inside the window, once", () => {
    vi.useFakeTimers();
    const save = vi.fn();
    const saver = createDebouncedSave(save);
    const untrack = trackLayoutSave("h1", saver);
    saver.schedule(() => "closing");
    flushPendingLayout("h1");
    flushPendingLayout("h1");
    vi.advanceTimersByTime(1000);
    expect(save.mock.calls).toEqual([["closing"]]);
    untrack();
    saver.schedule(() => "later");
    flushPendingLayout("h1");
    expect(save).toHaveBeenCalledTimes(1);
  });

  it("stores nothing when the layout cannot be serialised", () => {
    vi.useFakeTimers();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const save = vi.fn();
    const saver = createDebouncedSave(save);
    saver.schedule(() => {
      throw new Error("cycle");
    });
    vi.advanceTimersByTime(500);
    expect(save).not.toHaveBeenCalled();
    expect(error).toHaveBeenCalledWith("[dockview] failed to serialize layout", expect.any(Error));
    error.mockRestore();
  });
});

describe("widget registry", () => {
  it("refuses a kind twice but lets upsert replace it", () => {
    const reg = new WidgetRegistry();
    const A = () => null;
    const B = () => null;
    reg.register("x", A);
    expect(() => reg.register("x", B)).toThrow("widget already registered: x");
    reg.upsert("x", B);
    expect(reg.get("x")).toBe(B);
    expect(reg.unregister("x")).toBe(true);
    expect(reg.unregister("x")).toBe(false);
  });
});
