// The graph view's pieces that decide what is drawn: the renderer choice, the WebGL
// graph built from the data and the cache, and the layout cache's life cycle.
import { act, renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { installFakeHost, type FakeHost } from "../../testing/fakeHost";
import { readGraphColours } from "./graphColours";
import type { GraphData } from "./graphData";
import { useGraphLayoutCache } from "./graphHooks";
import { chooseRenderer } from "./graphViewStore";
import { computeHubHash } from "./hubHash";
import { buildSigmaGraph } from "./sigmaGraph";

describe("choosing the renderer", () => {
  it.each([
    [null, true, 500, "small"],
    [null, true, 5001, "large"],
    [null, false, 9000, "small"],
    ["large", true, 3, "large"],
    ["small", true, 9000, "small"],
  ] as const)("override %s, WebGL2 %s, %i nodes: %s", (override, webgl2, nodes, choice) => {
    expect(chooseRenderer(override, webgl2, nodes)).toBe(choice);
  });
});

describe("the WebGL graph", () => {
  const data: GraphData = {
    nodes: ["a", "b", "c", "d", "e"].map((id) => ({ id, name: id, type: "user" as const, tags: [] })),
    edges: [
      { source: "a", target: "b", type: "wikilink" },
      { source: "b", target: "a", type: "wikilink" },
      { source: "a", target: "b", type: "tag" },
      { source: "c", target: "d", type: "tag" },
      { source: "a", target: "gone", type: "wikilink" },
    ],
  };
  const colours = readGraphColours();
  const build = (showTagEdges: boolean, positions: Map<string, { x: number; y: number }>, clusterByTag = false) =>
    buildSigmaGraph({ data, colours, clusterByTag, showTagEdges, positions });

  it("joins two nodes once, hides tag edges unless shown, and skips edges to missing nodes", () => {
    const hidden = build(false, new Map()).graph;
    expect(hidden.edges().map((e) => hidden.extremities(e))).toEqual([["a", "b"]]);
    const shown = build(true, new Map(), true).graph;
    expect(shown.size).toBe(2);
    expect(shown.getEdgeAttribute(shown.edge("c", "d"), "weight")).toBe(3);
  });

  it("seeds cached positions, places the others on a circle, and runs fewer iterations when most are cached", () => {
    const cached = new Map([["a", { x: 7, y: -7 }]]);
    const { graph, iterations } = build(false, cached);
    expect([graph.getNodeAttribute("a", "x"), graph.getNodeAttribute("a", "y")]).toEqual([7, -7]);
    expect(Math.hypot(graph.getNodeAttribute("b", "x"), graph.getNodeAttribute("b", "y"))).toBeCloseTo(120);
    expect(iterations).toBe(80);
    const most = new Map(["a", "b", "c", "d", "e"].map((id, i) => [id, { x: i, y: i }]));
    expect(build(false, most).iterations).toBe(20);
  });
});

describe("the layout cache", () => {
  let host: FakeHost;
  let stored: Map<string, { file_id: string; x: number; y: number }[]>;
  beforeEach(() => {
    stored = new Map();
    host = installFakeHost({
      graph_layout_cache_list: ({ hubHash }) => stored.get(String(hubHash)) ?? [],
      graph_layout_cache_upsert: ({ hubHash, points }) => {
        stored.set(String(hubHash), points as never);
        return null;
      },
      graph_layout_cache_clear: ({ hubHash }) => {
        stored.delete(String(hubHash));
        return null;
      },
    });
  });

  it("loads the hub's points, stores new ones under the same hub, and empties it on reset", async () => {
    const hub = await computeHubHash("/h");
    stored.set(hub, [{ file_id: "m-1", x: 1, y: 2 }]);
    const { result } = renderHook(() => useGraphLayoutCache("/h"));
    await waitFor(() => expect(result.current.loaded).toBe(true));
    expect([...result.current.positions]).toEqual([["m-1", { x: 1, y: 2 }]]);
    await act(() => result.current.persist([{ file_id: "m-2", x: 3, y: 4 }]));
    expect(host.callsOf("graph_layout_cache_upsert")).toEqual([{ hubHash: hub, points: [{ file_id: "m-2", x: 3, y: 4 }] }]);
    expect(result.current.positions.size).toBe(2);
    expect(await act(() => result.current.reset())).toBe(true);
    expect(stored.has(hub)).toBe(false);
    expect(result.current.positions.size).toBe(0);
  });

  it("counts as loaded, and empty, when the cache cannot be read", async () => {
    host.handlers.graph_layout_cache_list = () => {
      throw { kind: "sqlite", message: "disk I/O error" };
    };
    const { result } = renderHook(() => useGraphLayoutCache("/h"));
    await waitFor(() => expect(result.current.loaded).toBe(true));
    expect(result.current.positions.size).toBe(0);
  });
});
