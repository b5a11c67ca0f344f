// Where each planner event goes: the hive's activity feed first, then the store (or the
// worker run controller) that the event is about. Events come from the hive's planner
// socket and from its plan stream alike.
import { useWalletStore } from "../account-billing/stores";
import type { MailboxMessage } from "../contracts/planner";
import type { PlannerEvent, WorkerCancelEvent, WorkerSpawnEvent } from "../contracts/plannerEvents";
import { appBus } from "../shell/appBus";
import { useQueenDrawerStore } from "../shell/frame/frameStores";
import { useActivityFeed } from "./stores/activityFeed";
import { useAssignmentStore } from "./stores/assignmentStore";
import { useClarificationStore } from "./stores/clarificationStore";
import { useEscalationStore, useTaskEscalationStore } from "./stores/escalationStores";
import { usePermissionQueue } from "./stores/permissionQueue";
import { usePlanStore } from "./stores/planStore";
import { useReviewStore } from "./stores/reviewStore";
import { useThoughtLog, type ThoughtInput } from "./stores/thoughtLog";
import { useWorkerStore, type WorkerOutput } from "./stores/workerStore";

/** What runs the planner's tasks on this machine: the worker run controller, while it is mounted. */
export interface WorkerRunHook {
  onSpawn(event: WorkerSpawnEvent, hiveId: string): void;
  onCancel(event: WorkerCancelEvent, hiveId: string): void;
  /** A mailbox message, which the worker it is addressed to gets in its terminal. */
  onMessage?(message: MailboxMessage, hiveId: string): void;
}

let workerRunHook: WorkerRunHook | null = null;

/** Installs the hook (replacing an earlier one); answers the function that removes it. */
export function installWorkerRunHook(hook: WorkerRunHook): () => void {
  workerRunHook = hook;
  return () => {
    if (workerRunHook === hook) workerRunHook = null;
  };
}

/** Routes one event, as a batch of one. */
export function routeEvent(event: PlannerEvent, hiveId: string): void {
  routeEvents([event], hiveId);
}

/** What a batch appends to the thought log and the workers' transcripts, applied once at its end. */
interface Appends {
  thoughts: ThoughtInput[];
  outputs: WorkerOutput[];
}

/**
 * Routes a batch of a hive's events in arrival order. The activity feed, the thought log and
 * the workers' transcripts take the whole batch in one change each: at a thousand events a
 * second, one change per event of these stores was most of the page's time.
 */
export function routeEvents(events: readonly PlannerEvent[], hiveId: string): void {
  useActivityFeed.getState().applyAll(hiveId, events);
  const appends: Appends = { thoughts: [], outputs: [] };
  for (const event of events) {
    try {
      routeToStores(event, hiveId, appends);
    } catch (error) {
      // One event that a store cannot take must not cost the rest of the batch.
      console.warn("[queen-ws] routing failed", event.type, error);
    }
  }
  useWorkerStore.getState().onOutputs(hiveId, appends.outputs);
  useThoughtLog.getState().appendMany(hiveId, appends.thoughts);
}

function routeToStores(event: PlannerEvent, hiveId: string, appends: Appends): void {
  const plans = usePlanStore.getState();
  const workers = useWorkerStore.getState();
  // A worker's status or existence changes after the output that came before it.
  const outputsFirst = () => workers.onOutputs(hiveId, appends.outputs.splice(0));

  switch (event.type) {
    case "queen.plan.started":
      plans.start(hiveId, event.plan_id);
      break;
    case "queen.plan.thought":
      appends.thoughts.push({ kind: "thought", text: event.delta });
      break;
    case "queen.plan.task_added":
      plans.addTask(hiveId, event.task);
      break;
    case "queen.plan.clarifying_questions":
      useClarificationStore.getState().open(hiveId, event.plan_id, event.questions);
      break;
    case "queen.plan.resumed":
      useClarificationStore.getState().close(hiveId);
      break;
    case "queen.plan.complete":
      plans.setComplete(hiveId, event.dag);
      break;
    case "queen.plan.failed":
      plans.setFailed(hiveId, event.code, event.message);
      break;
    case "queen.execution.worker_spawn": {
      const { assignment } = event;
      useAssignmentStore.getState().setAssignment(hiveId, assignment);
      plans.markRunning(hiveId, event.task_id);
      outputsFirst();
      workers.onSpawn(hiveId, {
        workerId: assignment.worker_id,
        taskId: assignment.task_id,
        cli: assignment.cli,
        model: assignment.model,
        status: assignment.status,
        ...(event.parent_worker_id !== undefined ? { parentWorkerId: event.parent_worker_id } : {}),
        ...(event.depth !== undefined ? { depth: event.depth } : {}),
      });
      workerRunHook?.onSpawn(event, hiveId);
      break;
    }
    case "queen.execution.cancel":
      outputsFirst();
      workers.onCancel(hiveId, event.task_id);
      workerRunHook?.onCancel(event, hiveId);
      break;
    case "queen.execution.worker_output":
      appends.thoughts.push({ kind: "output", text: event.chunk, task_id: event.task_id, stream: event.stream });
      appends.outputs.push({ taskId: event.task_id, chunk: event.chunk, stream: event.stream });
      break;
    case "queen.execution.task_done":
      plans.markDone(hiveId, event.task_id, event.diff_summary);
      outputsFirst();
      workers.onDone(hiveId, event.task_id);
      break;
    case "queen.execution.task_failed":
      plans.markFailed(hiveId, event.task_id, event.reason);
      outputsFirst();
      workers.onFailed(hiveId, event.task_id);
      break;
    case "queen.honey.deducted":
      useWalletStore.getState().applyDeduction(event.amount, event.balance, event.role, event.model);
      if (event.task_id !== undefined) workers.onHoney(hiveId, { taskId: event.task_id, amount: event.amount });
      break;
    case "mailbox.message":
      workers.onMailboxMessage(hiveId, { message: event.message });
      workerRunHook?.onMessage?.(event.message, hiveId);
      break;
    case "queen.escalation_needed":
      useQueenDrawerStore.getState().open("hotkey");
      useEscalationStore.getState().open({
        plan_id: event.plan_id,
        hive_id: event.hive_id,
        failed_task_id: event.failed_task_id,
        replan_history: event.replan_history,
        last_reason: event.last_reason,
      });
      break;
    case "vrask.budget_rejected":
      appends.thoughts.push({ kind: "thought", text: `\n[vrask] budget rejected (${event.reason}) for parent ${event.parent_worker_id}\n` });
      break;
    case "queen.task.escalated":
      useQueenDrawerStore.getState().open("hotkey");
      useTaskEscalationStore.getState().open({
        plan_id: event.plan_id,
        hive_id: event.hive_id,
        task_id: event.task_id,
        task_title: event.task_title,
        attempts: event.attempts,
        last_review_ref: event.last_review_ref,
        review_markdown: event.review_markdown,
        honey_spent_total: event.honey_spent_total,
      });
      break;
    case "queen.task.accepted":
      plans.markAccepted(hiveId, event.task_id, event.status, event.combined_severity);
      break;
    case "queen.escalation.resolved":
      useTaskEscalationStore.getState().close();
      break;
    case "queen.review.aggregated":
      useReviewStore.getState().applyAggregated(event.review);
      break;
    case "drone.issue.found":
      useReviewStore.getState().applyPartial(event.task_id, event.run_id, event.drone_id, event.issue);
      break;
    case "queen.permission_request":
      usePermissionQueue.getState().enqueue({
        request_id: event.request_id,
        tool_id: event.tool_id,
        args: event.args,
        hive_id: event.hive_id,
      });
      break;
    case "queen.permission_auto_denied":
      appBus.emit("queen.permission.auto_denied", { request_id: event.request_id });
      break;
    default:
      // The rest only feed the activity list.
      break;
  }
}
