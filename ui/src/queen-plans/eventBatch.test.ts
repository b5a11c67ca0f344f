import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { createEventBatcher } from "./eventBatch";
import { PLAN_ID, plannerEvent, spawnEvent } from "./testing/plannerFixtures";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

it("hands a burst over in order as one batch in a later task, and drops what waits when cancelled", () => {
  const batches: string[][] = [];
  const batch = createEventBatcher((events) => batches.push(events.map((e) => e.type)));
  batch.push(plannerEvent("queen.plan.started", { plan_id: PLAN_ID }));
  batch.push(plannerEvent("queen.plan.thought", { plan_id: PLAN_ID, delta: "d" }));
  expect(batches).toEqual([]);
  vi.advanceTimersByTime(16);
  expect(batches).toEqual([["queen.plan.started", "queen.plan.thought"]]);
  batch.push(plannerEvent("queen.plan.started", { plan_id: PLAN_ID }));
  batch.cancel();
  vi.advanceTimersByTime(100);
  expect(batches).toHaveLength(1);
});

it("hands a worker's start over at once, after the events that came before it", () => {
  const batches: string[][] = [];
  const batch = createEventBatcher((events) => batches.push(events.map((e) => e.type)));
  batch.push(plannerEvent("queen.plan.thought", { plan_id: PLAN_ID, delta: "d" }));
  batch.push(spawnEvent("T1"));
  expect(batches).toEqual([["queen.plan.thought", "queen.execution.worker_spawn"]]);
  batch.push(plannerEvent("queen.plan.thought", { plan_id: PLAN_ID, delta: "e" }));
  vi.advanceTimersByTime(16);
  expect(batches).toEqual([["queen.plan.thought", "queen.execution.worker_spawn"], ["queen.plan.thought"]]);
  vi.advanceTimersByTime(100);
  expect(batches).toHaveLength(2);
});
