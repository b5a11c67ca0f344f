// The memory graph pane: one node per memory, edges for wikilinks and shared tags, laid
// out where it was left (positions cached per hive), on a canvas or with WebGL.
import { useEffect, useMemo, useRef, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { cn } from "../../shell/cn";
import { useMemoryClient } from "../memoryClients";
import { CanvasGraph } from "./CanvasGraph";
import { useGraphColours } from "./graphColours";
import { useGraphLayoutCache, useMemoryGraphData } from "./graphHooks";
import { chooseRenderer, hasWebgl2, useGraphViewStore, type RendererChoice } from "./graphViewStore";
import "../memory.css";

const LEGEND: [string, string][] = [
  ["project", "project"],
  ["reference", "reference"],
  ["user", "user"],
  ["feedback", "feedback"],
];

type WebglModule = typeof import("./WebglGraph");

/** The WebGL renderer's code, fetched only when it is first wanted; a failed load falls back for good. */
function useWebglRenderer(want: "wanted" | "unwanted", onFailed: () => void): WebglModule | null {
  const [module, setModule] = useState<WebglModule | null>(null);
  const failed = useRef(onFailed);
  failed.current = onFailed;
  useEffect(() => {
    if (want !== "wanted" || module) return;
    let current = true;
    import("./WebglGraph").then(
      (loaded) => current && setModule(loaded),
      (error: unknown) => {
        console.warn("[memory] the WebGL renderer could not load", error);
        if (current) failed.current();
      },
    );
    return () => {
      current = false;
    };
  }, [want, module]);
  return module;
}

export function GraphView({ hiveRoot }: { hiveRoot: string }) {
  const client = useMemoryClient(hiveRoot);
  const { data, status, error, buildMs, rebuild } = useMemoryGraphData(client);
  const cache = useGraphLayoutCache(hiveRoot);
  const colours = useGraphColours();
  const view = useGraphViewStore(
    useShallow((s) => ({ clusterByTag: s.clusterByTag, showTagEdges: s.showTagEdges, renderOverride: s.renderOverride })),
  );
  const webgl2 = useMemo(hasWebgl2, []);
  const [webglLost, setWebglLost] = useState(false);
  const recenterRef = useRef<(() => void) | null>(null);
  useEffect(() => () => useGraphViewStore.getState().reset(), []);

  const nodeCount = data?.nodes.length ?? 0;
  const renderer: RendererChoice = webglLost ? "small" : chooseRenderer(view.renderOverride, webgl2, nodeCount);
  const webglModule = useWebglRenderer(renderer === "large" ? "wanted" : "unwanted", () => setWebglLost(true));

  const firstBuild = status === "loading" && data === null;
  const built = status === "loading" ? "…" : buildMs === null ? "—" : `${Math.round(buildMs)}ms`;
  const store = useGraphViewStore.getState;

  const resetCache = async () => {
    if (await cache.reset()) rebuild();
  };

  let viewport;
  if (firstBuild || (status === "idle" && data === null)) viewport = <p className="memory-note">building graph…</p>;
  else if (data && data.nodes.length === 0) viewport = <p className="memory-note">No memories yet — create your first note to populate the graph.</p>;
  else if (data && cache.loaded) {
    const props = { data, colours, clusterByTag: view.clusterByTag, showTagEdges: view.showTagEdges, positions: cache.positions, persist: cache.persist, recenterRef };
    viewport = (
      <>
        {renderer === "small" ? (
          <CanvasGraph {...props} />
        ) : webglModule ? (
          <webglModule.WebglGraph {...props} onContextLost={() => setWebglLost(true)} />
        ) : (
          <p className="memory-note">loading WebGL renderer…</p>
        )}
        <div className="memory-graph__legend" aria-label="Graph legend">
          <span className="memory-graph__legend-title">Nodes</span>
          {LEGEND.map(([type, label]) => (
            <span key={type} className="flex items-center gap-1">
              <span className="memory-graph__dot" style={{ background: colours.node[type as keyof typeof colours.node] }} />
              {label}
            </span>
          ))}
          <span className="memory-graph__legend-title">Edges</span>
          <span className="flex items-center gap-1">
            <span className="memory-graph__line" style={{ background: colours.edge.wikilink }} />
            wikilink
          </span>
          <label className="flex items-center gap-1">
            <input type="checkbox" aria-label="Toggle tag edges" checked={view.showTagEdges} onChange={() => store().toggleTagEdges()} />
            tag (shared)
          </label>
        </div>
      </>
    );
  }

  return (
    <div className="memory-graph" data-testid="memory-graph" data-renderer={renderer}>
      <header className="memory-graph__header">
        <h3 className="text-sm font-semibold text-neutral-100">Memory Graph</h3>
        <div role="toolbar" aria-label="Graph view toolbar" className="flex flex-wrap items-center gap-3 text-xs text-neutral-400">
          <span data-testid="memory-graph-nodes">{nodeCount} nodes</span>
          <span data-testid="memory-graph-edges">{data?.edges.length ?? 0} edges</span>
          <span>built in {built}</span>
          <label className="flex items-center gap-1">
            <input type="checkbox" checked={view.clusterByTag} onChange={() => store().toggleClusterByTag()} />
            Cluster by tag
          </label>
          <div role="group" aria-label="Renderer mode" className="memory-segmented">
            <button type="button" aria-pressed={view.renderOverride === null} onClick={() => store().setRenderOverride(null)}>
              Auto
            </button>
            <button type="button" aria-pressed={view.renderOverride === "small"} onClick={() => store().setRenderOverride("small")}>
              Canvas
            </button>
            <button
              type="button"
              aria-pressed={view.renderOverride === "large"}
              disabled={!webgl2 || webglLost}
              title={webgl2 ? undefined : "WebGL2 not available"}
              onClick={() => store().setRenderOverride("large")}
            >
              WebGL
            </button>
          </div>
          <span className={cn("font-medium", renderer === "large" ? "text-sky-300" : "text-emerald-300")}>{renderer === "large" ? "WebGL" : "Canvas"}</span>
          <button type="button" className="memory-link-button" onClick={() => recenterRef.current?.()}>
            Recenter
          </button>
          <button type="button" className="memory-link-button" aria-label="Reset layout cache" onClick={() => void resetCache()}>
            Reset cache
          </button>
        </div>
      </header>
      {status === "error" && error !== null && (
        <div role="alert" className="memory-banner">
          Failed to build graph: {error}
        </div>
      )}
      {webglLost && <p className="memory-note text-amber-300">WebGL unavailable, using fallback renderer.</p>}
      <div className="memory-graph__viewport">{viewport}</div>
    </div>
  );
}
