import { beforeEach, describe, expect, it, vi } from "vitest";
import { useQueenDrawerStore, useRightSidebarStore, useTaskPanelStore } from "./frameStores";

beforeEach(() => {
  localStorage.clear();
  useQueenDrawerStore.setState({ isOpen: true, width: 360 });
  useRightSidebarStore.setState({ collapsed: true, width: 360, activePanel: "explorer" });
  useTaskPanelStore.setState({ height: 240 });
});

describe("right sidebar", () => {
  it("clicking the active panel collapses it, clicking again expands it on the same panel", () => {
    const s = useRightSidebarStore.getState();
    s.showPanel("memory");
    expect(useRightSidebarStore.getState()).toMatchObject({ collapsed: false, activePanel: "memory" });
    s.showPanel("memory");
    expect(useRightSidebarStore.getState()).toMatchObject({ collapsed: true, activePanel: "memory" });
    s.showPanel("memory");
    expect(useRightSidebarStore.getState()).toMatchObject({ collapsed: false, activePanel: "memory" });
    s.showPanel("search");
    expect(useRightSidebarStore.getState()).toMatchObject({ collapsed: false, activePanel: "search" });
    s.toggle();
    expect(useRightSidebarStore.getState()).toMatchObject({ collapsed: true, activePanel: "search" });
  });

  it.each([
    [100, 240],
    [240.4, 240],
    [500.6, 501],
    [2000, 760],
    [Number.NaN, 360],
  ])("width %s becomes %s", (width, expected) => {
    useRightSidebarStore.getState().setWidth(width);
    expect(useRightSidebarStore.getState().width).toBe(expected);
  });

  it("is written as {state, version 1} after each change", () => {
    useRightSidebarStore.getState().setPanel("plan");
    expect(JSON.parse(localStorage.getItem("quellorn.right-sidebar")!)).toEqual({
      state: { collapsed: false, width: 360, activePanel: "plan" },
      version: 1,
    });
  });

  it("a stored panel id from an older profile falls back to the explorer; other members are kept and clamped", async () => {
    localStorage.setItem("quellorn.right-sidebar", JSON.stringify({ state: { collapsed: false, width: 9999, activePanel: "tasks" }, version: 1 }));
    await useRightSidebarStore.persist.rehydrate();
    expect(useRightSidebarStore.getState()).toMatchObject({ collapsed: false, width: 760, activePanel: "explorer" });
  });
});

describe("Vidov drawer", () => {
  it("clamps to 280..640 and persists open and width", () => {
    useQueenDrawerStore.getState().setWidth(10);
    useQueenDrawerStore.getState().toggle();
    expect(JSON.parse(localStorage.getItem("quellorn.queen-drawer")!)).toEqual({ state: { isOpen: false, width: 280 }, version: 1 });
  });

  it("ignores a stored object of another version and logs an error", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    localStorage.setItem("quellorn.queen-drawer", JSON.stringify({ state: { isOpen: false, width: 500 }, version: 2 }));
    await useQueenDrawerStore.persist.rehydrate();
    expect(useQueenDrawerStore.getState()).toMatchObject({ isOpen: true, width: 360 });
    expect(log).toHaveBeenCalled();
  });
});

describe("task board panel", () => {
  it("clamps its height to 120..1600, keeps it, and takes a stored height clamped", async () => {
    useTaskPanelStore.getState().setHeight(40);
    expect(JSON.parse(localStorage.getItem("quellorn.task-panel")!)).toEqual({ state: { height: 120 }, version: 1 });
    useTaskPanelStore.getState().setHeight(333.7);
    expect(useTaskPanelStore.getState().height).toBe(334);
    localStorage.setItem("quellorn.task-panel", JSON.stringify({ state: { height: 5000 }, version: 1 }));
    await useTaskPanelStore.persist.rehydrate();
    expect(useTaskPanelStore.getState().height).toBe(1600);
  });
});
