// The planner client as end-to-end tests drive it until its screens come: submitting a
// request, answering the planner's questions, running the plan, and read-only views of
// the stores. Present only while WebDriver controls the page (the program's --automation start).
import { useWalletStore } from "../account-billing/stores";
import { isDesktop } from "../contracts/bridge";
import { useWorkerOutputStore } from "../workers-terminals/runs/workerOutputStore";
import { queenApi } from "./queenApi";
import { useActivityFeed } from "./stores/activityFeed";
import { useClarificationStore } from "./stores/clarificationStore";
import { useConnectionStatus } from "./stores/connectionStatus";
import { usePlanStore } from "./stores/planStore";
import { useReviewStore } from "./stores/reviewStore";
import { useThoughtLog } from "./stores/thoughtLog";
import { useWorkerStore } from "./stores/workerStore";
import { submitSpec } from "./submitRequest";

export interface PlannerAutomationHooks {
  submitSpec: typeof submitSpec;
  answer(planId: string, answers: { id: string; value: string }[]): Promise<void>;
  /** Runs the hive's current plan, as the plan view's Run does. */
  run(hiveId: string): Promise<void>;
  state(hiveId: string): unknown;
  /** The text of the hive's newest thought-log entry: a cheap look for a benchmark's polling. */
  lastThought(hiveId: string): string | null;
}

declare global {
  interface Window {
    __quellornPlanner?: PlannerAutomationHooks;
  }
}

function state(hiveId: string) {
  const plan = usePlanStore.getState().byHive[hiveId];
  const reviews = useReviewStore.getState().reviewsByTask;
  return {
    connection: useConnectionStatus.getState(),
    plan: plan
      ? {
          id: plan.currentPlanId,
          status: plan.status,
          tasks: Object.values(plan.taskById).map((t) => ({ id: t.id, title: t.title, runtime: t.runtime })),
        }
      : null,
    clarification: useClarificationStore.getState().byHive[hiveId]?.pending ?? null,
    workers: Object.values(useWorkerStore.getState().byHive[hiveId]?.workers ?? {}).map((w) => ({
      workerId: w.workerId,
      taskId: w.taskId,
      status: w.status,
      honey: w.honey,
    })),
    reviews: Object.fromEntries(Object.entries(reviews).map(([taskId, list]) => [taskId, list.map((r) => ({ attempt: r.attempt, combinedSeverity: r.combinedSeverity, drones: r.droneReports.map((d) => d.droneId) }))])),
    wallet: { balance: useWalletStore.getState().balance, lastDeduction: useWalletStore.getState().lastDeduction },
    feed: (useActivityFeed.getState().byHive[hiveId]?.items ?? []).map((i) => `${i.id}|${i.status}`),
    thoughts: (useThoughtLog.getState().byHive[hiveId]?.entries ?? []).map((e) => e.text),
    outputs: Object.values(useWorkerOutputStore.getState().outputs)
      .filter((o) => o.hiveId === hiveId)
      .map((o) => ({ taskId: o.taskId, status: o.status })),
  };
}

export function installPlannerAutomationHooks(): void {
  if (!isDesktop() || !navigator.webdriver || window.__quellornPlanner) return;
  window.__quellornPlanner = {
    submitSpec,
    answer: (planId, answers) => queenApi.answerQuestions(planId, answers),
    async run(hiveId) {
      const planId = usePlanStore.getState().byHive[hiveId]?.currentPlanId;
      if (!planId) throw new Error("the hive has no plan");
      await queenApi.runPlan(planId);
      usePlanStore.getState().setRunning(hiveId);
    },
    state,
    lastThought: (hiveId) => useThoughtLog.getState().byHive[hiveId]?.entries.at(-1)?.text ?? null,
  };
}
