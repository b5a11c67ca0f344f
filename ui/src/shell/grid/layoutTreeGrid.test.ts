import { createDockview, type DockviewApi } from "dockview";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { gridPreset, splitPane } from "../../hives-home/wizard/layoutTree";
import type { LayoutTree } from "../../contracts/layoutTree";
import { restoreLayout } from "./layoutRestore";

// A real grid of the library the page uses, laid out at a known size (the test page has no layout engine).
const WIDTH = 1200;
const HEIGHT = 800;
let grids: DockviewApi[] = [];

beforeAll(() => {
  // The grid watches its element's size; the test page has no observer, and sizes are set by hand.
  window.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});

function realGrid(): DockviewApi {
  const element = document.createElement("div");
  document.body.appendChild(element);
  const api = createDockview(element, {
    createComponent: () => {
      const content = document.createElement("div");
      return { element: content, init: () => {} };
    },
  });
  api.layout(WIDTH, HEIGHT);
  grids.push(api);
  return api;
}

afterEach(() => {
  for (const api of grids) api.dispose();
  grids = [];
  document.body.innerHTML = "";
});

/** Each pane's index, title and box in the laid-out grid, in pane index order. */
function panes(api: DockviewApi) {
  return api.panels
    .map((panel) => {
      return {
        id: panel.id,
        title: panel.title,
        paneIndex: (panel.params as { paneIndex?: number }).paneIndex,
        width: panel.group.api.width,
        height: panel.group.api.height,
      };
    })
    .sort((a, b) => (a.paneIndex ?? 0) - (b.paneIndex ?? 0));
}

const launched = (tree: LayoutTree) => {
  const api = realGrid();
  restoreLayout(api as never, "h1", JSON.stringify(tree));
  return panes(api);
};

describe("a hive launched with the wizard's layout", () => {
  it.each([1, 2, 4, 6, 8, 10, 12])("grid %i opens that many terminals, pane i standing for slot i", (n) => {
    const shown = launched(gridPreset(n));
    expect(shown.map((p) => p.paneIndex)).toEqual([...Array(n).keys()]);
    expect(shown.map((p) => p.id)).toEqual([...Array(n).keys()].map((i) => `h1:terminal:${i}`));
    expect(shown.map((p) => p.title)).toEqual([...Array(n).keys()].map((i) => `Terminal ${i + 1}`));
  });

  it.each<[number, number, number]>([
    // size, columns, rows
    [2, 2, 1],
    [6, 3, 2],
    [10, 5, 2],
    [12, 4, 3],
  ])("grid %i shares the window evenly between its %i columns and %i rows", (n, columns, rows) => {
    const shown = launched(gridPreset(n));
    for (const pane of shown) {
      expect(pane.width).toBeCloseTo(WIDTH / columns, -1);
      expect(pane.height).toBeCloseTo(HEIGHT / rows, -1);
    }
  });

  it("keeps a custom tree's shape and ratios: a half, then two quarters stacked", () => {
    const tree = splitPane(splitPane(gridPreset(1), "t0", "right").tree, "t1", "down").tree;
    const shown = launched(tree);
    expect(shown.map((p) => [p.paneIndex, Math.round(p.width), Math.round(p.height)])).toEqual([
      [0, WIDTH / 2, HEIGHT],
      [1, WIDTH / 2, HEIGHT / 2],
      [2, WIDTH / 2, HEIGHT / 2],
    ]);
  });

  it("numbers a room preset's panes in reading order, whatever their ids", () => {
    const tree: LayoutTree = {
      version: 1,
      root: {
        type: "split",
        direction: "vertical",
        ratio: 0.5,
        children: [
          { type: "split", direction: "horizontal", ratio: 0.5, children: [{ type: "pane", widget: "terminal", id: "t1" }, { type: "pane", widget: "terminal", id: "t3" }] },
          { type: "split", direction: "horizontal", ratio: 0.5, children: [{ type: "pane", widget: "editor", id: "t2" }, { type: "pane", widget: "terminal", id: "t4" }] },
        ],
      },
    };
    const api = realGrid();
    restoreLayout(api as never, "h1", JSON.stringify(tree));
    const left = api.getPanel("h1:terminal:0")!.group.element;
    const leftBelow = api.getPanel("h1:terminal:1")!.group.element;
    expect(left).not.toBe(leftBelow);
    // Pane 2 (the top right one) is a terminal too: every pane of a launch has a worker slot.
    expect(api.getPanel("h1:terminal:2")?.view.contentComponent).toBe("terminal");
    expect(panes(api).map((p) => [p.paneIndex, Math.round(p.width), Math.round(p.height)])).toEqual([
      [0, WIDTH / 2, HEIGHT / 2],
      [1, WIDTH / 2, HEIGHT / 2],
      [2, WIDTH / 2, HEIGHT / 2],
      [3, WIDTH / 2, HEIGHT / 2],
    ]);
  });

  it("restores the grid's own saved form afterwards, and a split made there stays a plain shell", () => {
    const api = realGrid();
    restoreLayout(api as never, "h1", JSON.stringify(gridPreset(2)));
    api.addPanel({ id: "h1:terminal:split:5", component: "terminal", title: "Terminal", params: { hiveId: "h1", paneIndex: 0 } });
    const saved = JSON.stringify(api.toJSON());
    const again = realGrid();
    restoreLayout(again as never, "h1", saved);
    expect(again.panels.map((p) => [p.id, p.params])).toEqual([
      ["h1:terminal:0", { hiveId: "h1", paneIndex: 0 }],
      ["h1:terminal:split:5", { hiveId: "h1" }],
      ["h1:terminal:1", { hiveId: "h1", paneIndex: 1 }],
    ]);
  });

  it("falls back to the four terminals when the grid refuses what the tree gives", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const api = realGrid();
    vi.spyOn(api, "fromJSON").mockImplementation(() => {
      throw new Error("refused");
    });
    restoreLayout(api as never, "h1", JSON.stringify(gridPreset(6)));
    expect(api.panels.map((p) => p.id)).toEqual(["h1:terminal:0", "h1:terminal:1", "h1:terminal:2", "h1:terminal:3"]);
    expect(warn).toHaveBeenCalledWith("[dockview] stored layout rejected by fromJSON, applying preset", expect.any(Error));
  });
});
