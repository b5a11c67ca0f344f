// A hive's plan as a live graph: tasks laid out by their dependencies, the critical path
// marked, the run control over it and the selected task's detail beside it.
import { MarkerType, type Edge, type Node } from "@xyflow/react";
import { useCallback, useMemo } from "react";
import { FlowFrame } from "../FlowFrame";
import { usePlanStore, type RuntimeTask } from "../stores/planStore";
import { criticalPath, edgesOf, layoutKey, layoutTasks, nextInOrder, PLAN_NODE, readingOrder } from "./planGraph";
import { PlanNode, type PlanNodeData } from "./PlanNode";
import { RunControl } from "./RunControl";
import { useSelectedTaskStore } from "./selectedTaskStore";
import { TaskDetail } from "./TaskDetail";

const NODE_TYPES = { task: PlanNode };

function focusNode(taskId: string) {
  document.querySelector<HTMLElement>(`[data-plan-node="${CSS.escape(taskId)}"]`)?.focus();
}

/** The tasks in plan order: the graph's order once it is complete, else arrival order. */
function tasksOf(taskById: Record<string, RuntimeTask>, order: readonly string[] | undefined): RuntimeTask[] {
  if (!order) return Object.values(taskById);
  return order.map((id) => taskById[id]).filter((t): t is RuntimeTask => t !== undefined);
}

function EmptyPlan() {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-1 p-6 text-center">
      <p className="text-sm font-semibold text-neutral-200">No plan yet</p>
      <p className="text-xs text-neutral-400">Vidov will lay out her plan here as a live graph.</p>
      <p className="mt-2 rounded border border-dashed border-neutral-700 px-2 py-1 text-[11px] text-neutral-500">Describe a request to begin</p>
    </div>
  );
}

function Planning() {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 p-6" aria-busy="true">
      <p className="text-sm text-amber-200">Planning…</p>
      {[0, 1, 2].map((n) => (
        <div key={n} aria-hidden className="h-10 w-44 animate-pulse rounded-lg border border-neutral-800 bg-neutral-900" />
      ))}
    </div>
  );
}

function PlanGraph({ tasks }: { tasks: RuntimeTask[] }) {
  const select = useSelectedTaskStore((s) => s.select);
  const key = layoutKey(tasks);
  const { positions, order, path, edges } = useMemo(() => {
    const positions = layoutTasks(tasks, PLAN_NODE);
    return { positions, order: readingOrder(positions), path: new Set(criticalPath(tasks)), edges: edgesOf(tasks) };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);

  const onArrow = useCallback(
    (taskId: string, arrow: string) => {
      const next = nextInOrder(order, taskId, arrow);
      if (next) focusNode(next);
    },
    [order],
  );

  const nodes: Node<PlanNodeData>[] = tasks.map((task) => ({
    id: task.id,
    type: "task",
    position: positions.get(task.id) ?? { x: 0, y: 0 },
    data: { task, critical: path.has(task.id), onSelect: select, onArrow },
    draggable: false,
    connectable: false,
    selectable: false,
    focusable: false,
  }));
  const flowEdges: Edge[] = edges.map((edge) => {
    const critical = path.has(edge.source) && path.has(edge.target);
    return {
      ...edge,
      markerEnd: { type: MarkerType.ArrowClosed, width: 14, height: 14, color: critical ? "#fbbf24" : "#737373" },
      style: { stroke: critical ? "#fbbf24" : "#737373", strokeWidth: critical ? 2 : 1 },
      data: { critical },
      className: critical ? "plan-edge--critical" : "plan-edge",
    };
  });

  return <FlowFrame nodes={nodes} edges={flowEdges} nodeTypes={NODE_TYPES} minZoom={0.4} maxZoom={1.6} elementsSelectable={false} disableKeyboardA11y />;
}

export function PlanView({ hiveId }: { hiveId: string }) {
  const plan = usePlanStore((s) => s.byHive[hiveId]);
  const selectedId = useSelectedTaskStore((s) => s.selectedTaskId);
  const tasks = useMemo(() => (plan ? tasksOf(plan.taskById, plan.dag?.tasks.map((t) => t.id)) : []), [plan]);
  const status = plan?.status ?? "idle";
  const selected = selectedId !== null ? plan?.taskById[selectedId] : undefined;

  let body;
  if (status === "idle" || (tasks.length === 0 && status !== "planning")) body = <EmptyPlan />;
  else if (tasks.length === 0) body = <Planning />;
  else body = <PlanGraph tasks={tasks} />;

  return (
    <section aria-label="Plan view" className="relative h-full min-h-[320px] w-full bg-neutral-950">
      {body}
      {plan && <RunControl hiveId={hiveId} plan={plan} />}
      {selected && <TaskDetail hiveId={hiveId} task={selected} />}
    </section>
  );
}
