// One task of the plan graph: id, capability, run state, title, complexity and, once done,
// the size of its change. Enter or Space selects it; the arrow keys walk the graph.
import type { NodeProps } from "@xyflow/react";
import { Check, X } from "lucide-react";
import { cn } from "../../shell/cn";
import { HiddenHandles } from "../FlowFrame";
import { StatusDot } from "../planUi";
import type { RuntimeTask, TaskRunStatus } from "../stores/planStore";
import { CAPABILITY_LABELS, complexityDots, nodeTitle } from "./planGraph";

export const STATUS_NAMES: Record<TaskRunStatus, string> = {
  pending: "pending",
  running: "running",
  done: "done",
  done_with_warnings: "done (warnings)",
  failed: "failed",
};

export interface PlanNodeData extends Record<string, unknown> {
  task: RuntimeTask;
  critical: boolean;
  onSelect(taskId: string): void;
  onArrow(taskId: string, key: string): void;
}

function StatusMark({ status }: { status: TaskRunStatus }) {
  if (status === "done" || status === "done_with_warnings") return <Check aria-hidden className={cn("h-3.5 w-3.5", status === "done" ? "text-emerald-400" : "text-amber-300")} />;
  if (status === "failed") return <X aria-hidden className="h-3.5 w-3.5 text-red-400" />;
  return <StatusDot tone={status === "running" ? "queen" : "neutral"} pulse={status === "running"} />;
}

export function PlanNode({ data }: NodeProps & { data: PlanNodeData }) {
  const { task, critical } = data;
  const status = task.runtime.status;
  const dots = complexityDots(task.estimated_complexity);
  const diff = task.runtime.diffSummary;
  return (
    <div
      role="button"
      tabIndex={0}
      data-plan-node={task.id}
      data-status={status}
      data-critical={critical ? "true" : "false"}
      aria-label={`${task.title}, status: ${STATUS_NAMES[status]}`}
      className={cn(
        "flex h-[84px] w-[220px] flex-col justify-between rounded-lg border bg-neutral-900 px-2.5 py-2 text-left text-xs text-neutral-200 outline-none focus-visible:ring-2 focus-visible:ring-amber-400",
        critical ? "border-amber-500/80" : "border-neutral-700",
        status === "running" && "shadow-[0_0_0_1px_rgba(251,191,36,0.5)]",
      )}
      onClick={() => data.onSelect(task.id)}
      onKeyDown={(e) => {
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          data.onSelect(task.id);
        } else if (e.key.startsWith("Arrow")) {
          e.preventDefault();
          e.stopPropagation();
          data.onArrow(task.id, e.key);
        }
      }}
    >
      <HiddenHandles />
      <div className="flex items-center gap-1.5">
        <span className="font-mono text-[10px] text-neutral-400">{task.id}</span>
        <span className="rounded bg-neutral-800 px-1 text-[9px] font-semibold text-neutral-300">
          {CAPABILITY_LABELS[task.required_capability] ?? task.required_capability}
        </span>
        <span className="ml-auto">
          <StatusMark status={status} />
        </span>
      </div>
      <span title={task.title} className="truncate text-[12px] font-medium">
        {nodeTitle(task.title)}
      </span>
      <div className="flex items-center justify-between">
        <span role="img" aria-label={`complexity ${dots} of 5`} className="flex gap-0.5">
          {[1, 2, 3, 4, 5].map((n) => (
            <span key={n} className={cn("h-1.5 w-1.5 rounded-full", n <= dots ? "bg-amber-300" : "bg-neutral-700")} />
          ))}
        </span>
        {(status === "done" || status === "done_with_warnings") && diff && (
          <span className="font-mono text-[10px]">
            <span className="text-emerald-400">+{diff.additions}</span> <span className="text-red-400">-{diff.deletions}</span>
          </span>
        )}
      </div>
    </div>
  );
}
