import { beforeEach, describe, expect, it, vi } from "vitest";
import { useWalletStore } from "../account-billing/stores";
import { appBus } from "../shell/appBus";
import { useQueenDrawerStore } from "../shell/frame/frameStores";
import { installWorkerRunHook, routeEvent, routeEvents } from "./routeEvent";
import { useActivityFeed } from "./stores/activityFeed";
import { useAssignmentStore } from "./stores/assignmentStore";
import { useClarificationStore } from "./stores/clarificationStore";
import { useEscalationStore } from "./stores/escalationStores";
import { usePlanStore } from "./stores/planStore";
import { useThoughtLog } from "./stores/thoughtLog";
import { useWorkerStore } from "./stores/workerStore";
import { dag, HIVE_ID, PLAN_ID, plannerEvent, spawnEvent, task, USER_ID, WORKER_ID } from "./testing/plannerFixtures";

const H = "hive-r";
const ONE_BY_ONE = "hive-one-by-one";

beforeEach(() => {
  for (const hive of [H, ONE_BY_ONE])
    for (const store of [usePlanStore, useActivityFeed, useThoughtLog, useWorkerStore, useAssignmentStore, useClarificationStore]) store.getState().resetHive(hive);
  useQueenDrawerStore.getState().close();
});

describe("routing planner events", () => {
  it("drives a plan from its start to a worker's spawn, output, cost and result", () => {
    const onSpawn = vi.fn();
    const onCancel = vi.fn();
    const remove = installWorkerRunHook({ onSpawn, onCancel });
    const events = [
      plannerEvent("queen.plan.started", { plan_id: PLAN_ID }),
      plannerEvent("queen.plan.clarifying_questions", { plan_id: PLAN_ID, questions: [{ id: "Q1", question: "Which database?" }] }),
      plannerEvent("queen.plan.resumed", { plan_id: PLAN_ID, round_index: 1 }),
      plannerEvent("queen.plan.thought", { plan_id: PLAN_ID, delta: "hm" }),
      plannerEvent("queen.plan.complete", { plan_id: PLAN_ID, dag: dag([task("T1")]) }),
    ];
    for (const event of events) routeEvent(event, H);
    expect(useClarificationStore.getState().byHive[H]!.pending).toBeNull();
    usePlanStore.getState().setRunning(H);
    const spawn = spawnEvent("T1");
    routeEvent(spawn, H);
    routeEvent(plannerEvent("queen.execution.worker_output", { plan_id: PLAN_ID, task_id: "T1", worker_id: WORKER_ID, chunk: "working\n", stream: "stdout" }), H);
    routeEvent(plannerEvent("queen.honey.deducted", { user_id: USER_ID, amount: 5, balance: 995, role: "worker", model: "opus", task_id: "T1" }), H);
    routeEvent(plannerEvent("queen.execution.task_done", { plan_id: PLAN_ID, task_id: "T1", diff_summary: { files: 1, additions: 1, deletions: 0 }, exit_code: 0 }), H);

    expect(onSpawn).toHaveBeenCalledWith(spawn, H);
    expect(useAssignmentStore.getState().byHive[H]!.assignments.T1!.worker_id).toBe(WORKER_ID);
    expect(useWorkerStore.getState().byHive[H]!.workers[WORKER_ID]).toMatchObject({ status: "done", honey: 5, lastAction: "working" });
    expect(usePlanStore.getState().byHive[H]!.status).toBe("succeeded");
    expect(useThoughtLog.getState().byHive[H]!.entries.map((e) => [e.kind, e.text])).toEqual([
      ["thought", "hm"],
      ["output", "working\n"],
    ]);
    expect(useWalletStore.getState()).toMatchObject({ balance: 995, lastDeduction: { amount: 5, role: "worker", model: "opus" } });

    routeEvent(plannerEvent("queen.execution.cancel", { plan_id: PLAN_ID, task_id: "T1" }), H);
    expect(onCancel).toHaveBeenCalledTimes(1);
    remove();
    routeEvent(spawnEvent("T1"), H);
    expect(onSpawn).toHaveBeenCalledTimes(1);
  });

  it("opens the drawer for an escalation and passes an auto-denied permission to the bus", () => {
    const denied = vi.fn();
    const off = appBus.on("queen.permission.auto_denied", denied);
    routeEvent(plannerEvent("queen.escalation_needed", { hive_id: HIVE_ID, plan_id: PLAN_ID, failed_task_id: "T1", replan_history: [], last_reason: "stuck" }), H);
    routeEvent(plannerEvent("queen.permission_auto_denied", { request_id: PLAN_ID, reason: "timeout" }), H);
    routeEvent(plannerEvent("vrask.budget_rejected", { hive_id: HIVE_ID, parent_worker_id: WORKER_ID, reason: "max_depth" }), H);
    off();
    expect(useQueenDrawerStore.getState().isOpen).toBe(true);
    expect(useEscalationStore.getState().pending).toMatchObject({ plan_id: PLAN_ID, last_reason: "stuck" });
    expect(denied).toHaveBeenCalledWith({ request_id: PLAN_ID });
    expect(useThoughtLog.getState().byHive[H]!.entries.at(-1)!.text).toBe(`\n[vrask] budget rejected (max_depth) for parent ${WORKER_ID}\n`);
  });

  it("routes a batch to the same stores as one event at a time, with one change of the feed, the log and the workers", () => {
    const remove = installWorkerRunHook({ onSpawn: vi.fn(), onCancel: vi.fn() });
    const output = (task: string, chunk: string) => plannerEvent("queen.execution.worker_output", { plan_id: PLAN_ID, task_id: task, worker_id: WORKER_ID, chunk, stream: "stdout" });
    const batch = [
      plannerEvent("queen.plan.started", { plan_id: PLAN_ID }),
      plannerEvent("queen.plan.thought", { plan_id: PLAN_ID, delta: "first " }),
      plannerEvent("queen.plan.complete", { plan_id: PLAN_ID, dag: dag([task("T1"), task("T2")]) }),
      output("T1", "before its worker\n"),
      spawnEvent("T1"),
      output("T1", "compiling\n"),
      plannerEvent("queen.honey.deducted", { user_id: USER_ID, amount: 2, balance: 98, role: "worker", model: "opus", task_id: "T1" }),
      output("T1", "linking\n"),
      plannerEvent("queen.execution.task_done", { plan_id: PLAN_ID, task_id: "T1", diff_summary: { files: 1, additions: 1, deletions: 0 }, exit_code: 0 }),
      output("T1", "after it was done\n"),
      plannerEvent("vrask.budget_rejected", { hive_id: HIVE_ID, parent_worker_id: WORKER_ID, reason: "max_depth" }),
      plannerEvent("queen.plan.thought", { plan_id: PLAN_ID, delta: "second" }),
    ];
    for (const event of batch) routeEvent(event, ONE_BY_ONE);
    const changes = { feed: 0, log: 0 };
    const unsubscribe = [
      useActivityFeed.subscribe(() => (changes.feed += 1)),
      useThoughtLog.subscribe(() => (changes.log += 1)),
    ];
    routeEvents(batch, H);
    unsubscribe.forEach((off) => off());
    remove();

    expect(changes.feed).toBe(1);
    expect(changes.log).toBe(1);
    const feedOf = (hive: string) => useActivityFeed.getState().byHive[hive]!.items.map(({ id, kind, title, status, detail }) => ({ id, kind, title, status, detail }));
    const logOf = (hive: string) => useThoughtLog.getState().byHive[hive]!.entries.map(({ kind, text, task_id }) => ({ kind, text, task_id }));
    const workerOf = (hive: string) => {
      const { transcript, ...worker } = useWorkerStore.getState().byHive[hive]!.workers[WORKER_ID]!;
      return { ...worker, lastActionAtMs: undefined, transcript: transcript.map((line) => line.text) };
    };
    expect(feedOf(H)).toEqual(feedOf(ONE_BY_ONE));
    expect(logOf(H)).toEqual(logOf(ONE_BY_ONE));
    expect(logOf(H).map((e) => e.text)).toEqual(["first ", "before its worker\n", "compiling\n", "linking\n", "after it was done\n", expect.stringContaining("budget rejected"), "second"]);
    expect(workerOf(H)).toEqual(workerOf(ONE_BY_ONE));
    expect(workerOf(H)).toMatchObject({ status: "done", honey: 2, lastAction: "after it was done", transcript: ["compiling", "linking", "after it was done"] });
  });

  it("goes on past an event a store cannot take", () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const markDone = vi.spyOn(usePlanStore.getState(), "markDone").mockImplementation(() => {
      throw new Error("store refused");
    });
    routeEvents(
      [
        plannerEvent("queen.execution.task_done", { plan_id: PLAN_ID, task_id: "T1", diff_summary: { files: 0, additions: 0, deletions: 0 }, exit_code: 0 }),
        plannerEvent("queen.plan.thought", { plan_id: PLAN_ID, delta: "still here" }),
      ],
      H,
    );
    markDone.mockRestore();
    expect(useThoughtLog.getState().byHive[H]!.entries.map((e) => e.text)).toEqual(["still here"]);
  });
});
