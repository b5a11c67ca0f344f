import { beforeEach, describe, expect, it } from "vitest";
import { aggregatedReview, dag, HIVE_ID, PLAN_ID, task, WORKER_ID } from "../testing/plannerFixtures";
import { useClarificationStore } from "./clarificationStore";
import { usePermissionQueue } from "./permissionQueue";
import { usePlanStore } from "./planStore";
import { useReviewStore } from "./reviewStore";
import { THOUGHT_LOG_CAP, useThoughtLog } from "./thoughtLog";
import { TRANSCRIPT_CAP, useWorkerStore } from "./workerStore";

const A = "hive-a";
const B = "hive-b";
const summary = { files: 1, additions: 2, deletions: 0 };

beforeEach(() => {
  for (const store of [usePlanStore, useClarificationStore, useThoughtLog, useWorkerStore]) {
    store.getState().resetHive(A);
    store.getState().resetHive(B);
    store.getState().setFocus(null);
  }
  usePermissionQueue.getState().reset();
  useReviewStore.getState().clearTask("T1");
});

describe("per-hive slices", () => {
  it("mirror the focused hive and keep the others apart", () => {
    const plans = usePlanStore.getState();
    plans.start(A, PLAN_ID);
    plans.setFocus(B);
    expect(usePlanStore.getState()).toMatchObject({ currentPlanId: null, status: "idle" });
    plans.start(B, "other");
    expect(usePlanStore.getState()).toMatchObject({ currentPlanId: "other", status: "planning" });
    plans.setFocus(A);
    expect(usePlanStore.getState().currentPlanId).toBe(PLAN_ID);
    plans.resetHive(A);
    expect(usePlanStore.getState()).toMatchObject({ currentPlanId: null, status: "idle" });
    expect(usePlanStore.getState().byHive[B]!.currentPlanId).toBe("other");
  });
});

describe("the plan store", () => {
  const running = (...ids: string[]) => {
    const plans = usePlanStore.getState();
    plans.start(A, PLAN_ID);
    plans.setComplete(A, dag(ids.map((id) => task(id))));
    plans.setRunning(A);
  };
  const status = () => usePlanStore.getState().byHive[A]!.status;
  const runtime = (id: string) => usePlanStore.getState().byHive[A]!.taskById[id]!.runtime;

  it.each([
    ["all done", (p: ReturnType<typeof usePlanStore.getState>) => { p.markDone(A, "T1", summary); p.markDone(A, "T2", summary); }, "succeeded"],
    ["one failed, the rest done", (p: ReturnType<typeof usePlanStore.getState>) => { p.markDone(A, "T1", summary); p.markFailed(A, "T2", "timeout"); }, "failed"],
    ["one still pending", (p: ReturnType<typeof usePlanStore.getState>) => p.markDone(A, "T1", summary), "running"],
    ["accepted with warnings", (p: ReturnType<typeof usePlanStore.getState>) => { p.markDone(A, "T1", summary); p.markAccepted(A, "T2", "done_with_warnings", "low"); }, "succeeded"],
  ])("a running plan with %s ends %s", (_name, act, expected) => {
    running("T1", "T2");
    act(usePlanStore.getState());
    expect(status()).toBe(expected);
  });

  it("never completes a plan that is ready but not running", () => {
    const plans = usePlanStore.getState();
    plans.start(A, PLAN_ID);
    plans.setComplete(A, dag([task("T1")]));
    plans.markDone(A, "T1", summary);
    expect(status()).toBe("ready");
  });

  it("keeps a task's runtime through the graph's arrival and a late markRunning", () => {
    const plans = usePlanStore.getState();
    plans.start(A, PLAN_ID);
    plans.addTask(A, task("T1"));
    plans.markRunning(A, "T1");
    plans.setComplete(A, dag([task("T1"), task("T2")]));
    expect(runtime("T1").status).toBe("running");
    expect(runtime("T2").status).toBe("pending");
    plans.markDone(A, "T1", summary);
    plans.markRunning(A, "T1");
    expect(runtime("T1")).toEqual({ status: "done", diffSummary: summary });
    plans.markAccepted(A, "T1", "done_with_warnings", "medium");
    expect(runtime("T1")).toEqual({ status: "done_with_warnings", diffSummary: summary, combinedSeverity: "medium" });
  });
});

describe("the clarification store", () => {
  it("counts rounds of the same plan and starts again for another", () => {
    const clarifications = useClarificationStore.getState();
    const questions = [{ id: "Q1", question: "Which database?" }];
    clarifications.open(A, PLAN_ID, questions);
    clarifications.setAnswer(A, "Q1", "SQLite");
    clarifications.open(A, PLAN_ID, questions);
    expect(useClarificationStore.getState().byHive[A]).toMatchObject({ pending: { round_index: 1 }, answers: {} });
    clarifications.open(A, "another-plan", questions);
    expect(useClarificationStore.getState().byHive[A]!.pending!.round_index).toBe(0);
  });
});

describe("the thought log", () => {
  it("drops its oldest 500 entries once it passes the cap, with unique ids", () => {
    const log = useThoughtLog.getState();
    for (let i = 0; i <= THOUGHT_LOG_CAP; i++) log.appendDelta(A, `t${i}`);
    const entries = useThoughtLog.getState().byHive[A]!.entries;
    expect(entries).toHaveLength(THOUGHT_LOG_CAP + 1 - 500);
    expect(entries[0]!.text).toBe("t500");
    expect(new Set(entries.map((e) => e.id)).size).toBe(entries.length);
    expect(entries[0]!.id).toMatch(/^tx_[0-9a-z]+_[0-9a-z]+$/);
  });
});

describe("the worker store", () => {
  const worker = () => useWorkerStore.getState().byHive[A]!.workers[WORKER_ID]!;
  const spawn = (status: string, extra: object = {}) =>
    useWorkerStore.getState().onSpawn(A, { workerId: WORKER_ID, taskId: "T1", cli: "codex", model: "m", status, ...extra });

  it.each([
    ["pending", "spawning"],
    ["spawning", "spawning"],
    ["running", "running"],
    ["succeeded", "done"],
    ["failed", "error"],
    ["timeout", "error"],
    ["killed", "cancelled"],
  ])("maps the assignment status %s to %s", (assignment, expected) => {
    spawn(assignment);
    expect(worker().status).toBe(expected);
  });

  it("takes the last line that is not blank as the last action, and keeps 500 transcript entries", () => {
    spawn("spawning", { parentWorkerId: "p", depth: 2 });
    const workers = useWorkerStore.getState();
    workers.onOutput(A, { taskId: "T1", chunk: "reading files\n  editing a.ts  \n\n", atMs: 5 });
    expect(worker()).toMatchObject({ lastAction: "editing a.ts", lastActionAtMs: 5, status: "running" });
    workers.onOutput(A, { taskId: "T1", chunk: "\n   \n", atMs: 6 });
    expect(worker().lastAction).toBe("editing a.ts");
    expect(worker().transcript.at(-1)).toEqual({ text: "", stream: "stdout", atMs: 6 });
    for (let i = 0; i < TRANSCRIPT_CAP; i++) workers.onOutput(A, { taskId: "T1", chunk: `line ${i}`, atMs: i });
    expect(worker().transcript).toHaveLength(TRANSCRIPT_CAP);
    expect(worker().transcript[0]!.text).toBe("line 0");
    spawn("running");
    expect(worker()).toMatchObject({ parentWorkerId: "p", depth: 2, lastAction: `line ${TRANSCRIPT_CAP - 1}` });
  });

  it("keeps each mailbox message once per worker, and adds Zidoz to the task's worker", () => {
    spawn("running");
    const workers = useWorkerStore.getState();
    const message = {
      id: PLAN_ID, hive_id: HIVE_ID, from_worker_id: WORKER_ID, to_worker_id: WORKER_ID, topic: null,
      content: "hello", format: "text" as const, created_at: "2026-12-17T10:00:00Z", read_at: null,
    };
    workers.onMailboxMessage(A, { message });
    workers.onMailboxMessage(A, { message });
    expect(worker().messages).toEqual([{ id: PLAN_ID, fromWorkerId: WORKER_ID, toWorkerId: WORKER_ID, text: "hello", createdAtMs: Date.parse("2026-12-17T10:00:00Z") }]);
    workers.onHoney(A, { taskId: "T1", amount: 3 });
    workers.onHoney(A, { taskId: "T1", amount: 4 });
    expect(worker().honey).toBe(7);
  });
});

describe("the review store", () => {
  it("keeps one review per attempt, shows the latest, and adds streamed issues only to the latest run", () => {
    const reviews = useReviewStore.getState();
    reviews.applyAggregated(aggregatedReview("T1", 2));
    reviews.applyAggregated(aggregatedReview("T1", 1));
    expect(useReviewStore.getState().getAttempts("T1")).toEqual([1, 2]);
    expect(useReviewStore.getState().getActiveReview("T1")!.attempt).toBe(2);
    reviews.setActiveAttempt("T1", 1);
    expect(useReviewStore.getState().getActiveReview("T1")!.attempt).toBe(1);
    const issue = { severity: "critical" as const, title: "Secret in log", description: "", category: "security" };
    reviews.applyPartial("T1", "run-1", "security", issue);
    expect(useReviewStore.getState().reviewsByTask["T1"]!.map((r) => r.droneReports.length)).toEqual([1, 1]);
    useReviewStore.getState().applyAggregated(aggregatedReview("T1", 3));
    useReviewStore.getState().applyPartial("T1", "run-3", "security", issue);
    useReviewStore.getState().applyPartial("T1", "run-3", "style", { ...issue, severity: "low" });
    const latest = useReviewStore.getState().getActiveReview("T1")!;
    expect(latest.droneReports.map((r) => [r.droneId, r.droneVersion, r.issues.length, r.severitySummary.critical, r.severitySummary.low])).toEqual([
      ["style", "1.0.0", 2, 0, 2],
      ["security", "streaming", 1, 1, 0],
    ]);
    expect(latest.droneReports[0]!.issues[0]).toEqual({ severity: "low", title: "Long line", description: "Line 3 is long", category: "style", filePath: "a.ts", lineRange: [3, 3] });
  });
});

describe("the permission queue", () => {
  it("holds a request once however often it arrives", () => {
    const queue = usePermissionQueue.getState();
    const request = { request_id: PLAN_ID, tool_id: "create_hive", args: {}, hive_id: HIVE_ID };
    queue.enqueue(request);
    queue.enqueue(request);
    queue.enqueue({ ...request, request_id: "other" });
    expect(usePermissionQueue.getState().queue.map((q) => q.request.request_id)).toEqual([PLAN_ID, "other"]);
    queue.removeById(PLAN_ID);
    queue.dequeue();
    expect(usePermissionQueue.getState().queue).toEqual([]);
  });
});
