import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { createEventBatcher } from "./eventBatch";
import { PLAN_ID, plannerEvent } from "./testing/plannerFixtures";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

it("routes the events of a burst in order in one later task, goes on past a failing one, and drops them when cancelled", () => {
  const seen: string[] = [];
  vi.spyOn(console, "warn").mockImplementation(() => {});
  const batch = createEventBatcher((e) => {
    if (e.type === "queen.plan.failed") throw new Error("store refused");
    seen.push(e.type);
  });
  batch.push(plannerEvent("queen.plan.started", { plan_id: PLAN_ID }));
  batch.push(plannerEvent("queen.plan.failed", { plan_id: PLAN_ID, code: "c", message: "m" }));
  batch.push(plannerEvent("queen.plan.thought", { plan_id: PLAN_ID, delta: "d" }));
  expect(seen).toEqual([]);
  vi.advanceTimersByTime(16);
  expect(seen).toEqual(["queen.plan.started", "queen.plan.thought"]);
  batch.push(plannerEvent("queen.plan.started", { plan_id: PLAN_ID }));
  batch.cancel();
  vi.advanceTimersByTime(100);
  expect(seen).toHaveLength(2);
});
