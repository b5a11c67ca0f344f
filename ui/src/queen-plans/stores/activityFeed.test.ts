import { beforeEach, describe, expect, it } from "vitest";
import type { PlannerEvent } from "../../contracts/plannerEvents";
import { dag, HIVE_ID, PLAN_ID, plannerEvent, severitySummary, spawnEvent, task } from "../testing/plannerFixtures";
import { statusLine } from "../drawer/feedText";
import { FEED_DETAIL_CAP, useActivityFeed, type FeedAnswer } from "./activityFeed";

const H = "hive-a";
let clock = 1000;
const apply = (...events: PlannerEvent[]) => {
  for (const event of events) useActivityFeed.getState().apply(H, event, (clock += 10));
};
const items = () => useActivityFeed.getState().byHive[H]!.items;
const item = (id: string) => items().find((i) => i.id === id);
const brief = () => items().map((i) => `${i.id}|${i.title}|${i.status}`);

const thought = (delta: string, extra: { source?: "content" | "reasoning"; phase?: "planner" | "validator" | "replanner" | "executor" } = {}) =>
  plannerEvent("queen.plan.thought", { plan_id: PLAN_ID, delta, ...extra });
const started = () => plannerEvent("queen.plan.started", { plan_id: PLAN_ID });
const drone = (type: "drone.review.started" | "drone.issue.found" | "drone.review.ready", extra: object = {}) =>
  plannerEvent(type as "drone.review.started", { hive_id: HIVE_ID, task_id: "T1", run_id: "r1", drone_id: "security", ...extra });

beforeEach(() => {
  useActivityFeed.getState().resetHive(H);
  clock = 1000;
});

describe("the activity feed", () => {
  it("follows a whole planning round from the request to the plan", () => {
    apply(
      started(),
      thought("Let me "),
      thought("think", { source: "reasoning" }),
      thought("more"),
      plannerEvent("queen.plan.task_added", { plan_id: PLAN_ID, task: task("T1", [], { title: "Schema" }) }),
      plannerEvent("queen.plan.task_added", { plan_id: PLAN_ID, task: task("T2", [], { title: "API" }) }),
      plannerEvent("queen.plan.phase_started", { plan_id: PLAN_ID, phase: "validator", label: "Checking the graph" }),
      plannerEvent("queen.plan.complete", { plan_id: PLAN_ID, dag: dag([task("T1"), task("T2")]) }),
    );
    expect(brief()).toEqual([
      "understood|Understood your request|done",
      "thinking|Thought for a while|done",
      "model-reasoning|Model reasoning|done",
      "decompose|Decomposed the request|done",
      "phase:validator|Checking the graph|done",
      "ready|Plan ready — 2 tasks|needs_input",
    ]);
    expect(item("thinking")).toMatchObject({ detail: "Let me more", tokens: 2 + 1 });
    expect(item("decompose")!.detail).toBe("- Schema\n- API");
    expect(item("ready")!.interaction).toBe("confirm_run");
    const feed = useActivityFeed.getState().byHive[H]!;
    expect(feed.startedAt).toBe(1010);
    expect(feed.lastEventAt).toBe(1080);
  });

  it("opens a second occurrence of a phase after the first closed", () => {
    const replan = (n: number) =>
      plannerEvent("queen.replan_started", { hive_id: HIVE_ID, plan_id: PLAN_ID, failed_task_id: "T1", reason: "failed", replan_count: n });
    const replanned = (n: number) =>
      plannerEvent("queen.replan_completed", { hive_id: HIVE_ID, plan_id: PLAN_ID, new_plan_hash: "a".repeat(64), replan_count: n });
    apply(started(), replan(1), thought("x", { phase: "replanner" }), replanned(1), replan(2));
    expect(brief().slice(1)).toEqual([
      "phase:replanner|Replanning the failed sub-tree|done",
      "phase:replanner:2|Replanning the failed sub-tree|active",
    ]);
    expect(item("phase:replanner")!.detail).toBe("x");
  });

  it("marks the clarification answered when the plan resumes and leaves other items alone", () => {
    apply(
      started(),
      plannerEvent("queen.plan.clarifying_questions", { plan_id: PLAN_ID, questions: [{ id: "Q1", question: "Which database?" }] }),
      plannerEvent("queen.permission_request", { request_id: PLAN_ID, tool_id: "create_hive", args: null, hive_id: HIVE_ID }),
      plannerEvent("queen.plan.resumed", { plan_id: PLAN_ID, round_index: 0 }),
    );
    expect(brief()).toEqual([
      "understood|Understood your request|done",
      "clarification|Vidov needs clarification|done",
      `permission:${PLAN_ID}|Allow create_hive?|needs_input`,
    ]);
  });

  it("follows a worker and its drone reviews", () => {
    apply(
      spawnEvent("T1"),
      plannerEvent("queen.execution.worker_output", { plan_id: PLAN_ID, task_id: "T1", worker_id: spawnEvent().assignment.worker_id, chunk: "x".repeat(1500), stream: "stdout" }),
      plannerEvent("queen.execution.worker_output", { plan_id: PLAN_ID, task_id: "T1", worker_id: spawnEvent().assignment.worker_id, chunk: "y".repeat(1000), stream: "stdout" }),
      plannerEvent("queen.execution.task_done", { plan_id: PLAN_ID, task_id: "T1", diff_summary: { files: 1, additions: 1, deletions: 0 }, exit_code: 0 }),
      drone("drone.review.started"),
      drone("drone.issue.found", { issue: { severity: "high", title: "SQL built from input", description: "", category: "sql" } }),
      drone("drone.review.ready", { issue_count: 1, severity_summary: severitySummary({ high: 1 }) }),
      drone("drone.review.ready", { drone_id: "style", issue_count: 0, severity_summary: severitySummary() }),
      spawnEvent("T2"),
      plannerEvent("queen.execution.task_failed", { plan_id: PLAN_ID, task_id: "T2", reason: "timeout" }),
    );
    expect(brief()).toEqual([
      "task:T1|Worker → T1|done",
      "drone:r1:security|security reviewing T1|done",
      "drone:r1:style|style reviewing T1|done",
      "task:T2|Worker → T2|failed",
    ]);
    expect(item("task:T1")!.detail).toBe("x".repeat(FEED_DETAIL_CAP - 1000) + "y".repeat(1000));
    expect(item("drone:r1:security")!.detail).toBe("- [high] SQL built from input\n→ 1 issue(s) found");
    expect(item("drone:r1:style")).toMatchObject({ detail: "→ no issues found", endedAt: 1080 });
    expect(item("task:T2")!.detail).toBe("timeout");
  });

  it("records a failed plan and the escalations that need the user", () => {
    apply(
      started(),
      plannerEvent("queen.plan.phase_started", { plan_id: PLAN_ID, phase: "validator", label: "Validating" }),
      plannerEvent("queen.plan.failed", { plan_id: PLAN_ID, code: "invalid_dag", message: "cycle" }),
      plannerEvent("queen.escalation_needed", { hive_id: HIVE_ID, plan_id: PLAN_ID, failed_task_id: "T1", replan_history: [], last_reason: null }),
      plannerEvent("queen.task.escalated", {
        hive_id: HIVE_ID, plan_id: PLAN_ID, task_id: "T3", task_title: "t", attempts: 2, last_review_ref: "r", review_markdown: "", honey_spent_total: 0,
      }),
      plannerEvent("hive.archived", { hive_id: HIVE_ID }),
    );
    expect(brief()).toEqual([
      "understood|Understood your request|done",
      "phase:validator|Validating|failed",
      "failed:1030|Planning failed|failed",
      "escalation:plan|Vidov is stuck — needs your guidance|needs_input",
      "escalation:T3|Task T3 needs you|needs_input",
    ]);
    expect(item("failed:1030")!.detail).toBe("cycle");
  });

  it("starts afresh when a new plan starts", () => {
    apply(started(), thought("a"), plannerEvent("queen.plan.complete", { plan_id: PLAN_ID, dag: dag([task("T1")]) }), started(), thought("b"));
    expect(brief()).toEqual(["understood|Understood your request|done", "thinking|Thinking|active"]);
    expect(item("thinking")!.detail).toBe("b");
  });
});

describe("the cards the user answered", () => {
  const REQUEST_A = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
  const REQUEST_B = "9b2f5c1a-3d4e-4f60-8a7b-1c2d3e4f5a6b";
  const asked = (requestId: string, tool = "create_hive") =>
    plannerEvent("queen.permission_request", { request_id: requestId, tool_id: tool, args: null, hive_id: HIVE_ID });
  const autoDenied = (requestId: string) => plannerEvent("queen.permission_auto_denied", { request_id: requestId, reason: "timeout" });
  const allowed = (requestId: string): FeedAnswer => ({ to: "permission", requestId, decision: "allow" });
  const denied = (requestId: string): FeedAnswer => ({ to: "permission", requestId, decision: "deny" });
  const complete = (n: number) => plannerEvent("queen.plan.complete", { plan_id: PLAN_ID, dag: dag(Array.from({ length: n }, (_, i) => task(`T${i + 1}`))) });
  const ran: FeedAnswer = { to: "run" };
  const stuck = plannerEvent("queen.escalation_needed", { hive_id: HIVE_ID, plan_id: PLAN_ID, failed_task_id: "T1", replan_history: [], last_reason: null });
  const guided: FeedAnswer = { to: "escalation" };
  const escalated = (taskId: string) =>
    plannerEvent("queen.task.escalated", {
      hive_id: HIVE_ID, plan_id: PLAN_ID, task_id: taskId, task_title: "t", attempts: 2, last_review_ref: "r", review_markdown: "", honey_spent_total: 0,
    });
  const decided = (taskId: string): FeedAnswer => ({ to: "task_escalation", taskId });
  const resolved = (taskId: string) => plannerEvent("queen.escalation.resolved", { hive_id: HIVE_ID, plan_id: PLAN_ID, task_id: taskId, action: "abort" });

  const play = (steps: (PlannerEvent | FeedAnswer)[]) => {
    for (const step of steps) {
      clock += 10;
      if ("to" in step) useActivityFeed.getState().answered(H, step, clock);
      else useActivityFeed.getState().apply(H, step, clock);
    }
  };
  const shown = (id: string) => {
    const found = item(id);
    return found ? [found.status, found.detail ?? ""].join("|") : "absent";
  };

  it.each<[string, (PlannerEvent | FeedAnswer)[], Record<string, string>, string]>([
    ["an allowed request", [started(), asked(REQUEST_A), allowed(REQUEST_A)], { [`permission:${REQUEST_A}`]: "done|Allowed" }, "Idle"],
    ["a denied request", [started(), asked(REQUEST_A), denied(REQUEST_A)], { [`permission:${REQUEST_A}`]: "done|Denied" }, "Idle"],
    ["a request nobody answered in time", [started(), asked(REQUEST_A), autoDenied(REQUEST_A)], { [`permission:${REQUEST_A}`]: "failed|Auto-denied: timeout" }, "Idle"],
    ["an answer the planner had already timed out", [started(), asked(REQUEST_A), allowed(REQUEST_A), autoDenied(REQUEST_A)], { [`permission:${REQUEST_A}`]: "done|Allowed" }, "Idle"],
    [
      "one of two requests answered",
      [started(), asked(REQUEST_A), asked(REQUEST_B, "archive_hive"), allowed(REQUEST_A)],
      { [`permission:${REQUEST_A}`]: "done|Allowed", [`permission:${REQUEST_B}`]: "needs_input|" },
      "Allow archive_hive?",
    ],
    ["an answer to a request the feed never showed", [started(), asked(REQUEST_A), denied(REQUEST_B)], { [`permission:${REQUEST_A}`]: "needs_input|", [`permission:${REQUEST_B}`]: "absent" }, "Allow create_hive?"],
    ["a ready plan, not yet run", [started(), complete(2)], { ready: "needs_input|" }, "Plan ready — 2 tasks"],
    ["a ready plan run from its card", [started(), complete(2), ran], { ready: "done|" }, "Idle"],
    ["a ready plan whose first worker starts", [started(), complete(1), spawnEvent("T1")], { ready: "done|", "task:T1": "active|" }, "Worker → T1 · 0:00 · now"],
    ["a plan ready again after it ran", [started(), complete(1), ran, complete(3)], { ready: "needs_input|" }, "Plan ready — 3 tasks"],
    ["a stuck plan given guidance or stopped", [started(), stuck, guided], { "escalation:plan": "done|" }, "Idle"],
    ["a task escalation decided from its card", [started(), escalated("T3"), decided("T3")], { "escalation:T3": "done|" }, "Idle"],
    ["a task escalation the planner reports resolved", [started(), escalated("T3"), resolved("T3")], { "escalation:T3": "done|" }, "Idle"],
    ["one of two task escalations decided", [started(), escalated("T3"), escalated("T4"), decided("T3")], { "escalation:T3": "done|", "escalation:T4": "needs_input|" }, "Task T4 needs you"],
  ])("%s", (_name, steps, expected, line) => {
    play(steps);
    for (const [id, state] of Object.entries(expected)) expect(shown(id), id).toBe(state);
    expect(statusLine(useActivityFeed.getState().byHive[H]!, clock)).toBe(line);
  });
});
