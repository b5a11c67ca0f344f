// What the plan graph's benchmark drives in the real page, present only while WebDriver
// controls it: a plan handed to the stores until its graph is drawn, the same graph drawn
// by React Flow alone (default nodes at the same places) over the same area, and the
// page's frame times meanwhile.
import { ReactFlow, type Edge, type Node } from "@xyflow/react";
import { createRoot, type Root } from "react-dom/client";
import type { PlanDag } from "../../contracts/planner";
import { isDesktop } from "../../contracts/bridge";
import { usePlanStore } from "../stores/planStore";
import { edgesOf, layoutTasks } from "./planGraph";

export interface PlanBenchHooks {
  /** Puts `dag` in the hive's plan store; resolves the milliseconds until every node and edge is drawn. */
  showPlan(hiveId: string, dag: PlanDag): Promise<number>;
  /** Draws the graph with React Flow alone over `rect` (one instance kept); resolves the milliseconds until it is drawn. */
  showBare(dag: PlanDag, rect: { left: number; top: number; width: number; height: number }): Promise<number>;
  /** Hides React Flow alone (kept mounted), so the plan view is measured uncovered. */
  hideBare(): void;
  removeBare(): void;
  startFrames(): void;
  /** The intervals between the frames painted since `startFrames`, in milliseconds. */
  stopFrames(): number[];
}

declare global {
  interface Window {
    __quellornPlanBench?: PlanBenchHooks;
  }
}

/** Resolves once `container` shows the nodes of `ids`, measured, and `edges` edges, after a paint. */
function drawn(container: () => Element | null, ids: ReadonlySet<string>, edges: number): Promise<void> {
  return new Promise((resolve) => {
    const check = () => {
      const root = container();
      const shown = root
        ? [...root.querySelectorAll<HTMLElement>(".react-flow__node")].filter((n) => ids.has(n.dataset.id ?? "") && n.style.visibility !== "hidden").length
        : 0;
      const lines = root ? root.querySelectorAll(".react-flow__edge").length : 0;
      if (shown === ids.size && lines === edges) requestAnimationFrame(() => resolve());
      else requestAnimationFrame(check);
    };
    check();
  });
}

const idsOf = (dag: PlanDag) => new Set(dag.tasks.map((t) => t.id));

let bare: { root: Root; host: HTMLElement } | null = null;
let frames: { last: number; intervals: number[]; running: boolean } | null = null;

export function installPlanBenchHooks(): void {
  if (!isDesktop() || !navigator.webdriver || window.__quellornPlanBench) return;
  window.__quellornPlanBench = {
    async showPlan(hiveId, dag) {
      const started = performance.now();
      usePlanStore.getState().start(hiveId, dag.plan_id);
      usePlanStore.getState().setComplete(hiveId, dag);
      await drawn(() => document.querySelector('section[aria-label="Plan view"]'), idsOf(dag), edgesOf(dag.tasks).length);
      return performance.now() - started;
    },
    async showBare(dag, rect) {
      const positions = layoutTasks(dag.tasks);
      const nodes: Node[] = dag.tasks.map((t) => ({ id: t.id, position: positions.get(t.id)!, data: { label: t.title }, style: { width: 220, height: 84 } }));
      const edges: Edge[] = edgesOf(dag.tasks);
      // One React Flow stays mounted across calls, as the plan view's does.
      if (!bare) {
        const host = document.createElement("div");
        Object.assign(host.style, { position: "fixed", left: `${rect.left}px`, top: `${rect.top}px`, width: `${rect.width}px`, height: `${rect.height}px`, zIndex: "9999", background: "#0a0a0a" });
        host.dataset.bareFlow = "true";
        document.body.appendChild(host);
        bare = { root: createRoot(host), host };
      }
      const { root, host } = bare;
      const started = performance.now();
      host.style.display = "block";
      // Read-only like the plan view: selectable edges and nodes would not pan when dragged.
      root.render(
        <ReactFlow
          nodes={nodes}
          edges={edges}
          fitView
          fitViewOptions={{ padding: 0.2 }}
          minZoom={0.4}
          maxZoom={1.6}
          nodesDraggable={false}
          nodesConnectable={false}
          elementsSelectable={false}
          disableKeyboardA11y
          colorMode="dark"
          proOptions={{ hideAttribution: true }}
        />,
      );
      await drawn(() => host, idsOf(dag), edges.length);
      return performance.now() - started;
    },
    hideBare() {
      if (bare) bare.host.style.display = "none";
    },
    removeBare() {
      bare?.root.unmount();
      bare?.host.remove();
      bare = null;
    },
    startFrames() {
      frames = { last: performance.now(), intervals: [], running: true };
      const tick = (now: number) => {
        if (!frames?.running) return;
        frames.intervals.push(now - frames.last);
        frames.last = now;
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    },
    stopFrames() {
      const intervals = frames?.intervals ?? [];
      if (frames) frames.running = false;
      frames = null;
      return intervals;
    },
  };
}
