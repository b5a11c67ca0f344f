import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { serviceConfig } from "../../config/service";
import { useActivityFeed } from "../stores/activityFeed";
import { useClarificationStore } from "../stores/clarificationStore";
import { useEscalationStore, useTaskEscalationStore } from "../stores/escalationStores";
import { usePermissionQueue } from "../stores/permissionQueue";
import { HIVE_ID, PLAN_ID, plannerEvent, USER_ID } from "../testing/plannerFixtures";
import { ClarificationCard, ROUND_LIMIT_TEXT } from "./ClarificationCard";
import { EscalationCard, TaskEscalationCard } from "./EscalationCards";
import { AUTO_DENIED_TEXT, PermissionCard, PermissionError, usePermissionErrors } from "./PermissionCard";

type Call = { url: string; method: string; body: unknown };

/** A fetch that answers by path and keeps what it was asked. */
function fakeService(answer: (call: Call) => Response): Call[] {
  const calls: Call[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit = {}) => {
      const call = { url, method: init.method ?? "GET", body: init.body ? JSON.parse(String(init.body)) : undefined };
      calls.push(call);
      return answer(call);
    }),
  );
  return calls;
}

const planAnswer = (round_index: number) => ({
  id: PLAN_ID,
  hive_id: HIVE_ID,
  user_id: USER_ID,
  status: "awaiting_clarifications",
  spec_md_hash: "h",
  created_at: "2026-12-17T10:00:00Z",
  updated_at: "2026-12-17T10:00:00Z",
  round_index,
});

const json = (status: number, body: unknown) => new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  useClarificationStore.getState().resetHive(HIVE_ID);
  usePermissionQueue.getState().reset();
  useActivityFeed.getState().resetHive(HIVE_ID);
  useEscalationStore.getState().close();
  useTaskEscalationStore.getState().close();
  usePermissionErrors.setState({ byRequest: {} });
});

describe("the clarification card", () => {
  beforeEach(() => {
    useClarificationStore.getState().open(HIVE_ID, PLAN_ID, [
      { id: "Q1", question: "Which database?", options: ["SQLite", "Postgres"] },
      { id: "Q2", question: "Who uses it?" },
    ]);
  });

  it("sends only once every question has an answer, trimmed and in order, then closes the round", async () => {
    const calls = fakeService((call) => (call.method === "GET" ? json(404, {}) : json(200, {})));
    render(<ClarificationCard hiveId={HIVE_ID} title="Vidov needs clarification" />);
    const send = screen.getByRole("button", { name: "Send to Vidov" });
    expect(send).toHaveProperty("disabled", true);
    fireEvent.click(screen.getByRole("radio", { name: "Postgres" }));
    expect(send).toHaveProperty("disabled", true);
    fireEvent.change(screen.getByRole("textbox", { name: "Who uses it?" }), { target: { value: "  the team  " } });
    expect(screen.getByText("12 / 500")).toBeTruthy();
    expect(send).toHaveProperty("disabled", false);
    fireEvent.click(send);
    await waitFor(() => expect(useClarificationStore.getState().byHive[HIVE_ID]!.pending).toBeNull());
    const post = calls.find((c) => c.method === "POST")!;
    expect(post.url).toBe(`${serviceConfig.queenApiBase}/plans/${PLAN_ID}/answers`);
    expect(post.body).toEqual({ answers: [{ id: "Q1", value: "Postgres" }, { id: "Q2", value: "the team" }] });
  });

  it("shows the round the planner reports and explains a refused answer", async () => {
    fakeService((call) =>
      call.method === "GET" ? json(200, planAnswer(2)) : json(409, { code: "MAX_CLARIFICATION_ROUNDS_REACHED", message: "no more" }),
    );
    render(<ClarificationCard hiveId={HIVE_ID} title="Vidov needs clarification" />);
    await screen.findByText("Round 3 of 3");
    fireEvent.click(screen.getByRole("radio", { name: "SQLite" }));
    fireEvent.change(screen.getByRole("textbox", { name: "Who uses it?" }), { target: { value: "me" } });
    fireEvent.click(screen.getByRole("button", { name: "Send to Vidov" }));
    expect((await screen.findByRole("alert")).textContent).toBe(ROUND_LIMIT_TEXT);
    // The answers stay for another try.
    expect(useClarificationStore.getState().byHive[HIVE_ID]!.answers).toEqual({ Q1: "SQLite", Q2: "me" });
  });
});

describe("the permission card", () => {
  const request = { request_id: "r-1", tool_id: "create_hive", args: { name: "web" }, hive_id: HIVE_ID };

  const feedStatus = () => useActivityFeed.getState().byHive[HIVE_ID]!.items.find((i) => i.id === "permission:r-1")?.status;

  it.each([
    [200, "Allow", null, "done"],
    [200, "Deny", null, "done"],
    [409, "Allow", AUTO_DENIED_TEXT, "needs_input"],
    [500, "Allow", "Could not send your permission decision: boom", "needs_input"],
  ])("leaves the queue at once; answered %i to %s, its feed line shows %s and ends %s", async (status, button, text, ending) => {
    const calls = fakeService(() => json(status, status === 200 ? {} : { message: "boom" }));
    usePermissionQueue.getState().enqueue(request);
    useActivityFeed.getState().apply(HIVE_ID, { type: "queen.permission_request", ...request });
    render(
      <>
        <PermissionCard hiveId={HIVE_ID} title="Allow create_hive?" request={request} />
        <PermissionError requestId="r-1" />
      </>,
    );
    expect(screen.getByText(/"name": "web"/)).toBeTruthy();
    fireEvent.click(screen.getByRole("checkbox", { name: "Remember this choice" }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: button })));
    expect(usePermissionQueue.getState().queue).toEqual([]);
    expect(calls[0]!.body).toEqual({ decision: button.toLowerCase(), remember: true });
    await waitFor(() => expect(feedStatus()).toBe(ending));
    if (text === null) expect(screen.queryByRole("alert")).toBeNull();
    else expect((await screen.findByRole("alert")).textContent).toBe(text);
  });
});

describe("the escalation cards", () => {
  const planStuck = plannerEvent("queen.escalation_needed", { hive_id: HIVE_ID, plan_id: PLAN_ID, failed_task_id: "T1", replan_history: [], last_reason: null });
  const taskStuck = plannerEvent("queen.task.escalated", {
    hive_id: HIVE_ID, plan_id: PLAN_ID, task_id: "T3", task_title: "Schema", attempts: 2, last_review_ref: "r", review_markdown: "", honey_spent_total: 4,
  });
  const feedStatus = (id: string) => useActivityFeed.getState().byHive[HIVE_ID]!.items.find((i) => i.id === id)?.status;

  it.each([
    ["task", "Abort Task", 200, "done"],
    ["task", "Mark Done Anyway", 500, "needs_input"],
    ["plan", "Stop", 200, "done"],
    ["plan", "Stop", 500, "needs_input"],
  ] as const)("a %s escalation answered with %s (%i) leaves its feed line %s", async (kind, button, status, ending) => {
    fakeService(() => json(status, status === 200 ? {} : { message: "boom" }));
    if (kind === "task") {
      const { type: _t, event_id: _e, timestamp: _s, ...pending } = taskStuck;
      useTaskEscalationStore.getState().open(pending);
      useActivityFeed.getState().apply(HIVE_ID, taskStuck);
      render(<TaskEscalationCard hiveId={HIVE_ID} title="Task T3 needs you" />);
    } else {
      const { type: _t, event_id: _e, timestamp: _s, ...pending } = planStuck;
      useEscalationStore.getState().open(pending);
      useActivityFeed.getState().apply(HIVE_ID, planStuck);
      render(<EscalationCard hiveId={HIVE_ID} title="Vidov is stuck" />);
    }
    await act(async () => fireEvent.click(screen.getByRole("button", { name: button })));
    await waitFor(() => expect(feedStatus(kind === "task" ? "escalation:T3" : "escalation:plan")).toBe(ending));
    if (status === 200) expect(screen.queryByRole("alert")).toBeNull();
    else expect((await screen.findByRole("alert")).textContent).toMatch(/boom|500/);
  });
});
