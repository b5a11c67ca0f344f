// The graph on a canvas with a force simulation, for graphs of up to a few thousand nodes.
import ForceGraph, { type LinkObject, type NodeObject } from "force-graph";
import { useEffect, useRef, useState } from "react";
import type { GraphLayoutPoint, MemoryType } from "../../contracts/memory";
import { useMemoryStore } from "../memoryStore";
import { installMemoryGraphAutomationHooks } from "./automationHooks";
import type { GraphColours } from "./graphColours";
import type { EdgeKind, GraphData } from "./graphData";
import type { Positions } from "./graphHooks";
import { useGraphViewStore } from "./graphViewStore";

export const SIMULATION_TICKS = 120;
const FIT_MS = 400;
const FIT_PADDING = 60;
const MIN_SIDE = 200;

interface CanvasNode extends NodeObject {
  id: string;
  name: string;
  type: MemoryType;
}
interface CanvasLink extends LinkObject<CanvasNode> {
  kind: EdgeKind;
}

export interface RendererProps {
  data: GraphData;
  colours: GraphColours;
  clusterByTag: boolean;
  showTagEdges: boolean;
  /** Read when the renderer builds its graph; later changes (its own saves) do not rebuild it. */
  positions: Positions;
  persist: (points: GraphLayoutPoint[]) => void;
  /** Receives the renderer's "Recenter" action. */
  recenterRef: { current: (() => void) | null };
}

function useViewportSize(host: { current: HTMLElement | null }) {
  const [size, setSize] = useState({ width: 800, height: 600 });
  useEffect(() => {
    const el = host.current;
    if (!el) return;
    const measure = () => setSize({ width: Math.max(MIN_SIDE, el.clientWidth), height: Math.max(MIN_SIDE, el.clientHeight) });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [host]);
  return size;
}

export function CanvasGraph({ data, colours, clusterByTag, showTagEdges, positions, persist, recenterRef }: RendererProps) {
  const host = useRef<HTMLDivElement>(null);
  const graph = useRef<ForceGraph<CanvasNode, CanvasLink> | null>(null);
  const positionsRef = useRef(positions);
  positionsRef.current = positions;
  const persistRef = useRef(persist);
  persistRef.current = persist;
  const size = useViewportSize(host);

  useEffect(() => {
    if (!host.current) return;
    const fg = new ForceGraph<CanvasNode, CanvasLink>(host.current);
    graph.current = fg;
    recenterRef.current = () => fg.zoomToFit(FIT_MS, FIT_PADDING);
    const removeHooks = installMemoryGraphAutomationHooks({
      nodePoints: () =>
        fg
          .graphData()
          .nodes.filter((n) => Number.isFinite(n.x) && Number.isFinite(n.y))
          .map((n) => ({ id: n.id, ...fg.graph2ScreenCoords(n.x as number, n.y as number) })),
    });
    return () => {
      removeHooks();
      recenterRef.current = null;
      fg.pauseAnimation();
      fg._destructor();
      graph.current = null;
    };
  }, [recenterRef]);

  useEffect(() => {
    graph.current?.width(size.width).height(size.height);
  }, [size]);

  // A new graph for the simulation whenever what it shows changes.
  useEffect(() => {
    const fg = graph.current;
    if (!fg) return;
    const cached = positionsRef.current;
    const nodes: CanvasNode[] = data.nodes.map((n) => {
      const at = cached.get(n.id);
      // A cached node holds its place while the simulation places the others.
      return at ? { id: n.id, name: n.name, type: n.type, x: at.x, y: at.y, fx: at.x, fy: at.y } : { id: n.id, name: n.name, type: n.type };
    });
    const links: CanvasLink[] = data.edges
      .filter((e) => e.type === "wikilink" || showTagEdges)
      .map((e) => ({ source: e.source, target: e.target, kind: e.type }));
    const neighbours = new Map<string, Set<string>>();
    for (const l of links) {
      const a = String(l.source);
      const b = String(l.target);
      (neighbours.get(a) ?? neighbours.set(a, new Set()).get(a))?.add(b);
      (neighbours.get(b) ?? neighbours.set(b, new Set()).get(b))?.add(a);
    }
    const hovered = () => useGraphViewStore.getState().hoveredId;

    fg.backgroundColor(colours.background)
      .nodeRelSize(4)
      .nodeVal((n) => (n.id === hovered() ? 8 : 4))
      .nodeColor((n) => colours.node[n.type])
      .nodeLabel((n) => n.name)
      .linkColor((l) => colours.edge[l.kind])
      .linkWidth((l) => (l.kind === "wikilink" ? 1 : 0.5))
      .nodeCanvasObjectMode(() => "after")
      .nodeCanvasObject((n, ctx, scale) => {
        const over = hovered();
        if (over === null || n.x === undefined || n.y === undefined) return;
        ctx.save();
        if (n.id === over) {
          ctx.shadowColor = "rgba(74, 222, 128, 0.55)";
          ctx.shadowBlur = 10;
          ctx.fillStyle = colours.node[n.type];
          ctx.beginPath();
          ctx.arc(n.x, n.y, 4 / scale, 0, 2 * Math.PI);
          ctx.fill();
        } else if (!neighbours.get(over)?.has(n.id)) {
          ctx.globalAlpha = 0.2;
          ctx.fillStyle = colours.background;
          ctx.beginPath();
          ctx.arc(n.x, n.y, 4.4 / scale, 0, 2 * Math.PI);
          ctx.fill();
        }
        ctx.restore();
      })
      .onNodeHover((n) => useGraphViewStore.getState().setHovered(n ? n.id : null))
      .onNodeClick((n) => useMemoryStore.getState().setSelected(n.id))
      .cooldownTicks(SIMULATION_TICKS)
      .onEngineStop(() => {
        const points: GraphLayoutPoint[] = [];
        for (const n of fg.graphData().nodes) {
          // Pinned only until the others found their places.
          n.fx = undefined;
          n.fy = undefined;
          if (Number.isFinite(n.x) && Number.isFinite(n.y)) points.push({ file_id: n.id, x: n.x as number, y: n.y as number });
        }
        persistRef.current(points);
        fg.zoomToFit(FIT_MS, FIT_PADDING);
        // Tests and the benchmark wait for this rather than for a time.
        host.current?.setAttribute("data-settled", "true");
      });
    const link = fg.d3Force("link");
    link?.strength?.((l: CanvasLink) => (l.kind === "tag" && clusterByTag ? 0.6 : 0.1));
    host.current?.removeAttribute("data-settled");
    fg.graphData({ nodes, links });
    // The dimming follows the hover without a new graph.
    return useGraphViewStore.subscribe((s, old) => {
      if (s.hoveredId !== old.hoveredId) fg.nodeVal(fg.nodeVal());
    });
  }, [data, colours, clusterByTag, showTagEdges]);

  return <div ref={host} className="memory-graph__canvas" data-renderer="canvas" data-testid="memory-graph-canvas" />;
}
