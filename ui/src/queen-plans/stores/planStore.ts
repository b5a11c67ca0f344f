// The plan of each hive: its graph, its tasks with their run state, and where the plan
// stands. Task results move the plan to its end once every task of a running plan has one.
import type { DiffSummary, PlanDag, PlanTask, Severity } from "../../contracts/planner";
import { createPerHiveStore } from "./perHive";

export type PlanStoreStatus = "idle" | "planning" | "ready" | "running" | "succeeded" | "failed";
export type TaskRunStatus = "pending" | "running" | "done" | "done_with_warnings" | "failed";

export interface TaskRuntime {
  status: TaskRunStatus;
  diffSummary?: DiffSummary;
  error?: string;
  combinedSeverity?: Severity;
}

export type RuntimeTask = PlanTask & { runtime: TaskRuntime };

export interface PlanSlice {
  currentPlanId: string | null;
  status: PlanStoreStatus;
  dag: PlanDag | null;
  taskById: Record<string, RuntimeTask>;
  error: { code: string; message: string } | null;
}

const emptyPlan = (): PlanSlice => ({ currentPlanId: null, status: "idle", dag: null, taskById: {}, error: null });

const FINISHED: ReadonlySet<TaskRunStatus> = new Set(["done", "done_with_warnings", "failed"]);

function checkCompletion(slice: PlanSlice): void {
  if (slice.status !== "running") return;
  const tasks = slice.dag ? slice.dag.tasks.map((t) => slice.taskById[t.id]) : Object.values(slice.taskById);
  if (tasks.length === 0) return;
  if (!tasks.every((t) => t !== undefined && FINISHED.has(t.runtime.status))) return;
  slice.status = tasks.some((t) => t!.runtime.status === "failed") ? "failed" : "succeeded";
}

export const usePlanStore = createPerHiveStore(emptyPlan, ({ change }) => ({
  start(hiveId: string, planId: string) {
    change(hiveId, (s) => Object.assign(s, { ...emptyPlan(), currentPlanId: planId, status: "planning" }));
  },
  addTask(hiveId: string, task: PlanTask) {
    change(hiveId, (s) => {
      s.taskById[task.id] = { ...task, runtime: { status: "pending" } };
    });
  },
  setComplete(hiveId: string, dag: PlanDag) {
    change(hiveId, (s) => {
      s.dag = dag;
      s.status = "ready";
      for (const task of dag.tasks) {
        const runtime = s.taskById[task.id]?.runtime ?? { status: "pending" as const };
        s.taskById[task.id] = { ...task, runtime };
      }
    });
  },
  setRunning(hiveId: string) {
    change(hiveId, (s) => {
      if (s.status === "ready") s.status = "running";
    });
  },
  setFailed(hiveId: string, code: string, message: string) {
    change(hiveId, (s) => {
      s.status = "failed";
      s.error = { code, message };
    });
  },
  markRunning(hiveId: string, taskId: string) {
    change(hiveId, (s) => {
      const task = s.taskById[taskId];
      if (task && task.runtime.status === "pending") task.runtime.status = "running";
    });
  },
  markDone(hiveId: string, taskId: string, diffSummary: DiffSummary) {
    change(hiveId, (s) => {
      const task = s.taskById[taskId];
      if (!task) return;
      task.runtime = { status: "done", diffSummary };
      checkCompletion(s);
    });
  },
  markFailed(hiveId: string, taskId: string, reason: string) {
    change(hiveId, (s) => {
      const task = s.taskById[taskId];
      if (!task) return;
      task.runtime = { status: "failed", error: reason };
      checkCompletion(s);
    });
  },
  markAccepted(hiveId: string, taskId: string, status: "done" | "done_with_warnings", combinedSeverity: Severity) {
    change(hiveId, (s) => {
      const task = s.taskById[taskId];
      if (!task) return;
      task.runtime.status = status;
      task.runtime.combinedSeverity = combinedSeverity;
      checkCompletion(s);
    });
  },
}));
