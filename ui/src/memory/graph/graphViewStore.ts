// The graph view's own state: what is hovered, clustering, tag edges, the renderer chosen.
import { create } from "zustand";
import { immer } from "zustand/middleware/immer";

export type RendererChoice = "small" | "large";

interface GraphViewData {
  hoveredId: string | null;
  selectedId: string | null;
  clusterByTag: boolean;
  showTagEdges: boolean;
  renderOverride: RendererChoice | null;
}

export interface GraphViewState extends GraphViewData {
  setHovered(id: string | null): void;
  setSelected(id: string | null): void;
  toggleClusterByTag(): void;
  toggleTagEdges(): void;
  setRenderOverride(choice: RendererChoice | null): void;
  reset(): void;
}

const initial = (): GraphViewData => ({ hoveredId: null, selectedId: null, clusterByTag: false, showTagEdges: false, renderOverride: null });

export const useGraphViewStore = create<GraphViewState>()(
  immer((set) => ({
    ...initial(),
    setHovered: (hoveredId) => set({ hoveredId }),
    setSelected: (selectedId) => set({ selectedId }),
    toggleClusterByTag: () => set((s) => ({ clusterByTag: !s.clusterByTag })),
    toggleTagEdges: () => set((s) => ({ showTagEdges: !s.showTagEdges })),
    setRenderOverride: (renderOverride) => set({ renderOverride }),
    reset: () => set(initial()),
  })),
);

/** WebGL only when asked for, or for more nodes than a build ever holds when WebGL2 is there. */
export function chooseRenderer(override: RendererChoice | null, webgl2: boolean, nodeCount: number): RendererChoice {
  if (override) return override;
  return webgl2 && nodeCount > 5000 ? "large" : "small";
}

export function hasWebgl2(): boolean {
  try {
    return document.createElement("canvas").getContext("webgl2") !== null;
  } catch {
    return false;
  }
}
