// The undirected simple graph the WebGL renderer draws: the nodes seeded from the layout
// cache (the others on a circle), each pair of nodes joined at most once.
import Graph from "graphology";
import type { RendererProps } from "./CanvasGraph";

export interface NodeAttributes {
  x: number;
  y: number;
  size: number;
  color: string;
  label: string;
}

export function buildSigmaGraph({ data, colours, clusterByTag, showTagEdges, positions }: Omit<RendererProps, "persist" | "recenterRef">) {
  const graph = new Graph<NodeAttributes>({ type: "undirected", multi: false, allowSelfLoops: false });
  const count = data.nodes.length;
  const radius = Math.max(120, Math.sqrt(count) * 20);
  let cachedCount = 0;
  data.nodes.forEach((n, i) => {
    const at = positions.get(n.id);
    if (at && Number.isFinite(at.x) && Number.isFinite(at.y)) cachedCount += 1;
    const angle = (2 * Math.PI * i) / Math.max(1, count);
    graph.addNode(n.id, {
      x: at?.x ?? radius * Math.cos(angle),
      y: at?.y ?? radius * Math.sin(angle),
      size: 4,
      color: colours.node[n.type],
      label: n.name,
    });
  });
  for (const e of data.edges) {
    if (!graph.hasNode(e.source) || !graph.hasNode(e.target) || e.source === e.target) continue;
    if (e.type === "tag" && !showTagEdges) continue;
    if (graph.hasEdge(e.source, e.target)) continue;
    graph.addEdge(e.source, e.target, {
      color: colours.edge[e.type],
      size: e.type === "wikilink" ? 1 : 0.5,
      weight: e.type === "tag" && clusterByTag ? 3 : 1,
    });
  }
  const iterations = count > 0 && cachedCount / count > 0.8 ? 20 : 80;
  return { graph, iterations };
}
