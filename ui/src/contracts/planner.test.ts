import { describe, expect, it } from "vitest";
import { dag, HIVE_ID, PLAN_ID, plannerEvent, task, WORKER_ID } from "../queen-plans/testing/plannerFixtures";
import {
  ClarifyingQuestionSchema,
  DronesSettingsSchema,
  MailboxPostSchema,
  PlanDagSchema,
  PlanTaskSchema,
  WorkerMessageSchema,
  hasCycle,
} from "./planner";
import { PlannerEventSchema } from "./plannerEvents";

function messagesOf(result: { success: boolean; error?: { issues: { message: string; path: PropertyKey[] }[] } }) {
  return result.success ? [] : result.error!.issues.map((i) => `${i.path.join(".")}: ${i.message}`);
}

describe("the plan's task graph", () => {
  const chain = (n: number) => Array.from({ length: n }, (_, i) => task(`T${i + 1}`, i === 0 ? [] : [`T${i}`]));

  it.each([
    ["64 tasks in a chain", dag(chain(64)), []],
    ["65 tasks", dag(chain(65)), ["tasks: Too big: expected array to have <=64 items"]],
    ["no task", dag([]), ["tasks: Too small: expected array to have >=1 items"]],
    ["a dependency on a task not in the graph", dag([task("T1"), task("T2", ["T9"])]), ["tasks.1.deps: dangling dep ref: T9"]],
    ["two tasks depending on each other", dag([task("T1", ["T2"]), task("T2", ["T1"])]), ["tasks: DAG contains a cycle"]],
    ["a task depending on itself", dag([task("T1", ["T1"])]), ["tasks: DAG contains a cycle"]],
    ["a cycle behind an acyclic start", dag([task("T1", ["T2"]), task("T2", ["T3"]), task("T3", ["T4"]), task("T4", ["T2"])]), ["tasks: DAG contains a cycle"]],
    ["a diamond", dag([task("T1"), task("T2", ["T1"]), task("T3", ["T1"]), task("T4", ["T2", "T3"])]), []],
    ["the same dependency twice", dag([task("T1"), task("T2", ["T1", "T1"])]), ["tasks.1.deps: duplicate deps"]],
    ["a task id without T", dag([task("X1")]), ["tasks.0.id: task id must match /^T[0-9]+$/"]],
  ])("%s", (_name, graph, expected) => {
    expect(messagesOf(PlanDagSchema.safeParse(graph))).toEqual(expected);
  });

  it("walks a chain of 100,000 dependencies without exhausting the stack", () => {
    const tasks = Array.from({ length: 100_000 }, (_, i) => ({ id: `T${i}`, deps: i + 1 < 100_000 ? [`T${i + 1}`] : [] }));
    expect(hasCycle(tasks)).toBe(false);
    tasks[tasks.length - 1]!.deps = ["T0"];
    expect(hasCycle(tasks)).toBe(true);
  });

  it("fills the defaults of a task", () => {
    const { deps: _d, drones_required: _r, output_paths: _o, ...bare } = task("T1");
    expect(PlanTaskSchema.parse(bare)).toMatchObject({ deps: [], drones_required: [], output_paths: [] });
  });
});

describe("the planner's other records", () => {
  it.each([
    ["a question of four characters", () => ClarifyingQuestionSchema.safeParse({ id: "Q1", question: "Why?" }), false],
    ["a question of five characters", () => ClarifyingQuestionSchema.safeParse({ id: "Q1", question: "Why??" }), true],
    ["a question id without Q", () => ClarifyingQuestionSchema.safeParse({ id: "1", question: "Which database?" }), false],
    ["drone settings without style", () => DronesSettingsSchema.safeParse(Object.fromEntries(["security", "migration", "contract", "performance", "testcov", "a11y", "refactor"].map((k) => [k, {}]))), false],
    ["drone settings of all eight kinds", () => DronesSettingsSchema.safeParse(Object.fromEntries(["security", "migration", "contract", "performance", "testcov", "a11y", "refactor", "style"].map((k) => [k, {}]))), true],
    ["a mailbox post to a worker and a topic", () => MailboxPostSchema.safeParse({ hive_id: HIVE_ID, from_worker_id: WORKER_ID, to_worker_id: WORKER_ID, topic: "a", content: "hi" }), false],
    ["a mailbox post to neither", () => MailboxPostSchema.safeParse({ hive_id: HIVE_ID, from_worker_id: WORKER_ID, content: "hi" }), false],
    ["a mailbox post to a topic", () => MailboxPostSchema.safeParse({ hive_id: HIVE_ID, from_worker_id: WORKER_ID, topic: "build.status", content: "hi" }), true],
    ["a task failure with an unknown reason", () => WorkerMessageSchema.safeParse({ type: "worker.task_failed", plan_id: PLAN_ID, task_id: "T1", reason: "bored" }), false],
  ])("%s", (_name, parse, ok) => {
    expect(parse().success).toBe(ok);
  });

  it("names the rule a mailbox post breaks", () => {
    const result = MailboxPostSchema.safeParse({ hive_id: HIVE_ID, from_worker_id: WORKER_ID, content: "hi" });
    expect(messagesOf(result)).toEqual([": exactly one of to_worker_id or topic must be set"]);
  });
});

describe("the planner event union", () => {
  it.each([
    ["a started plan", plannerEvent("queen.plan.started", { plan_id: PLAN_ID }), true],
    ["an unknown type", { type: "queen.plan.exploded", event_id: "00000000-0000-4000-8000-000000000001", timestamp: "2026-12-17T10:00:00Z", plan_id: PLAN_ID }, false],
    ["a started plan without event id", { type: "queen.plan.started", timestamp: "2026-12-17T10:00:00Z", plan_id: PLAN_ID }, false],
    ["a permission request, which has no envelope", plannerEvent("queen.permission_request", { request_id: PLAN_ID, tool_id: "create_hive", args: { name: "x" }, hive_id: HIVE_ID }), true],
    ["a complete plan whose graph has a cycle", plannerEvent("queen.plan.complete", { plan_id: PLAN_ID, dag: dag([task("T1", ["T1"])]) }), false],
    ["a replan with a hash in upper case", plannerEvent("queen.replan_completed", { hive_id: HIVE_ID, plan_id: PLAN_ID, new_plan_hash: "A".repeat(64), replan_count: 1 }), false],
  ])("%s", (_name, value, ok) => {
    expect(PlannerEventSchema.safeParse(value).success).toBe(ok);
  });

  it("gives a worker spawn its default time-out", () => {
    const { timeout_ms: _t, ...spawn } = plannerEvent("queen.execution.worker_spawn", {
      plan_id: PLAN_ID,
      task_id: "T1",
      assignment: { task_id: "T1", worker_id: WORKER_ID, cli: "codex", model: "m", working_dir: ".", status: "pending" },
      prompt: "p",
      timeout_ms: 1,
    });
    expect(PlannerEventSchema.parse(spawn)).toMatchObject({ timeout_ms: 600_000 });
  });
});
