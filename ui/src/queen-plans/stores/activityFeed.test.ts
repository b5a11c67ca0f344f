import { beforeEach, describe, expect, it } from "vitest";
import type { PlannerEvent } from "../../contracts/plannerEvents";
import { dag, HIVE_ID, PLAN_ID, plannerEvent, severitySummary, spawnEvent, task } from "../testing/plannerFixtures";
import { FEED_DETAIL_CAP, useActivityFeed } from "./activityFeed";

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
      "understood|Understood your spec|done",
      "thinking|Thought for a while|done",
      "model-reasoning|Model reasoning|done",
      "decompose|Decomposed the spec|done",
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
      "understood|Understood your spec|done",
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
      "understood|Understood your spec|done",
      "phase:validator|Validating|failed",
      "failed:1030|Planning failed|failed",
      "escalation:plan|Vidov is stuck — needs your guidance|needs_input",
      "escalation:T3|Task T3 needs you|needs_input",
    ]);
    expect(item("failed:1030")!.detail).toBe("cycle");
  });

  it("starts afresh when a new plan starts", () => {
    apply(started(), thought("a"), plannerEvent("queen.plan.complete", { plan_id: PLAN_ID, dag: dag([task("T1")]) }), started(), thought("b"));
    expect(brief()).toEqual(["understood|Understood your spec|done", "thinking|Thinking|active"]);
    expect(item("thinking")!.detail).toBe("b");
  });
});
