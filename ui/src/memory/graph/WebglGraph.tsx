// The graph drawn with WebGL (sigma over a graphology graph laid out by ForceAtlas2), for
// graphs too large for the canvas.
import forceAtlas2 from "graphology-layout-forceatlas2";
import Sigma from "sigma";
import { useEffect, useRef } from "react";
import type { GraphLayoutPoint } from "../../contracts/memory";
import { useMemoryStore } from "../memoryStore";
import type { RendererProps } from "./CanvasGraph";
import { useGraphViewStore } from "./graphViewStore";
import { buildSigmaGraph, type NodeAttributes } from "./sigmaGraph";

// Sigma lets the browser drop its WebGL drawing buffers once shown, and draws again only when the
// graph or the camera changes. Where the page is drawn without compositing (OpenGL on the
// processor) the dropped buffer is what the next paint of the page shows: a still graph went
// blank. Keeping the buffers keeps it drawn.
class KeptBufferSigma extends Sigma<NodeAttributes> {
  override createWebGLContext(id: string, options: Parameters<Sigma<NodeAttributes>["createWebGLContext"]>[1] = {}) {
    return super.createWebGLContext(id, { ...options, preserveDrawingBuffer: true });
  }
}

export function WebglGraph({ onContextLost, ...props }: RendererProps & { onContextLost: () => void }) {
  const host = useRef<HTMLDivElement>(null);
  const { data, colours, clusterByTag, showTagEdges, recenterRef } = props;
  const positionsRef = useRef(props.positions);
  positionsRef.current = props.positions;
  const persistRef = useRef(props.persist);
  persistRef.current = props.persist;
  const lostRef = useRef(onContextLost);
  lostRef.current = onContextLost;

  useEffect(() => {
    const container = host.current;
    if (!container) return;
    const { graph, iterations } = buildSigmaGraph({ data, colours, clusterByTag, showTagEdges, positions: positionsRef.current });
    try {
      forceAtlas2.assign(graph, { iterations, settings: forceAtlas2.inferSettings(graph) });
    } catch (failure) {
      console.warn("[memory] the graph layout failed; the nodes keep their places", failure);
    }
    let sigma: Sigma<NodeAttributes>;
    try {
      sigma = new KeptBufferSigma(graph, container, {
        renderEdgeLabels: false,
        defaultEdgeColor: colours.edge.wikilink,
        defaultNodeColor: colours.node.project,
        labelColor: { color: colours.label },
        allowInvalidContainer: true,
        zIndex: true,
        nodeReducer: (node, attrs) => {
          const over = useGraphViewStore.getState().hoveredId;
          if (over === null) return attrs;
          if (node === over) return { ...attrs, size: attrs.size * 1.4, zIndex: 2 };
          if (graph.areNeighbors(node, over)) return { ...attrs, zIndex: 1 };
          return { ...attrs, color: colours.background, label: "", zIndex: 0 };
        },
        edgeReducer: (edge, attrs) => {
          const over = useGraphViewStore.getState().hoveredId;
          if (over === null) return attrs;
          const [a, b] = graph.extremities(edge);
          const near = (n: string) => n === over || graph.areNeighbors(n, over);
          return near(a) && near(b) ? attrs : { ...attrs, hidden: true };
        },
      });
    } catch (failure) {
      console.warn("[memory] WebGL could not draw the graph", failure);
      lostRef.current();
      return;
    }
    const points: GraphLayoutPoint[] = [];
    graph.forEachNode((id, a) => {
      if (Number.isFinite(a.x) && Number.isFinite(a.y)) points.push({ file_id: id, x: a.x, y: a.y });
    });
    persistRef.current(points);
    sigma.on("enterNode", ({ node }) => {
      useGraphViewStore.getState().setHovered(node);
      sigma.refresh();
    });
    sigma.on("leaveNode", () => {
      useGraphViewStore.getState().setHovered(null);
      sigma.refresh();
    });
    sigma.on("clickNode", ({ node }) => useMemoryStore.getState().setSelected(node));
    recenterRef.current = () => void sigma.getCamera().animatedReset({ duration: 400 });
    const lost = (event: Event) => {
      event.preventDefault();
      lostRef.current();
    };
    const canvases = [...container.querySelectorAll("canvas")];
    for (const c of canvases) c.addEventListener("webglcontextlost", lost);
    return () => {
      for (const c of canvases) c.removeEventListener("webglcontextlost", lost);
      recenterRef.current = null;
      sigma.kill();
    };
  }, [data, colours, clusterByTag, showTagEdges, recenterRef]);

  return <div ref={host} className="memory-graph__canvas" data-renderer="webgl" data-testid="memory-graph-webgl" />;
}
