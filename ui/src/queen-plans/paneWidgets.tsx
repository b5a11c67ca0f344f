// The planner's pane kinds in the grid: the vrask pane, the topology view, the cost
// dashboard and the drone review of a task. (The "plan-view" kind stays a placeholder: the
// plan view lives in the right sidebar.)
import { lazy, Suspense, type ReactNode } from "react";
import { widgetRegistry, type PaneProps } from "../shell/grid/widgetRegistry";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { installPlanBenchHooks } from "./plan/planBenchHooks";
import { ReviewPane } from "./review/ReviewPane";
import { VraskPane } from "./workers/VraskPane";

const TopologyView = lazy(() => import("./workers/TopologyView").then((m) => ({ default: m.TopologyView })));
const CostDashboard = lazy(() => import("./cost/CostDashboard").then((m) => ({ default: m.CostDashboard })));

const textParam = (params: Record<string, unknown>, name: string): string | null =>
  typeof params[name] === "string" && params[name] !== "" ? (params[name] as string) : null;

function Missing({ text }: { text: string }) {
  return (
    <p role="alert" className="p-4 text-sm text-red-300">
      {text}
    </p>
  );
}

function Scroll({ children }: { children: ReactNode }) {
  return <div className="h-full w-full overflow-auto bg-neutral-950">{children}</div>;
}

function VraskPaneWidget({ params }: PaneProps) {
  const current = useOpenHivesStore((s) => s.currentHiveId);
  const hiveId = textParam(params, "hiveId") ?? current;
  return <Scroll>{hiveId ? <VraskPane hiveId={hiveId} /> : <p className="p-4 text-sm text-neutral-500">No Hive open.</p>}</Scroll>;
}

function TopologyPane(_: PaneProps) {
  return (
    <Suspense fallback={null}>
      <TopologyView />
    </Suspense>
  );
}

function CostDashboardPane({ params }: PaneProps) {
  const hiveId = textParam(params, "hiveId");
  if (!hiveId) return <Missing text="Cost dashboard is missing required param (hiveId)." />;
  return (
    <Scroll>
      <Suspense fallback={null}>
        <CostDashboard hiveId={hiveId} />
      </Suspense>
    </Scroll>
  );
}

function ReviewPaneWidget({ params }: PaneProps) {
  const taskId = textParam(params, "taskId");
  if (!taskId) return <Missing text="Review pane is missing required param (taskId)." />;
  return (
    <Scroll>
      <ReviewPane taskId={taskId} hiveId={textParam(params, "hiveId")} planId={textParam(params, "planId")} />
    </Scroll>
  );
}

export function registerPlannerPanes(): void {
  widgetRegistry.upsert("vrask-pane", VraskPaneWidget);
  widgetRegistry.upsert("topology-view", TopologyPane);
  widgetRegistry.upsert("cost-dashboard", CostDashboardPane);
  widgetRegistry.upsert("review", ReviewPaneWidget);
  installPlanBenchHooks();
}
