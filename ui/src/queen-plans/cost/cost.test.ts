import { describe, expect, it } from "vitest";
import type { CostHistoryItem } from "../../contracts/planner";
import { nextBurn, type BurnEwma } from "./costStore";
import { BUDGET_INVALID, budgetBar, CHART, chartPoints, etaText, parseBudget } from "./costView";

describe("the burn rate", () => {
  it("folds the last minute's samples oldest first, three tenths for each newer one", () => {
    let burn: BurnEwma = { samples: [], value: 0 };
    burn = nextBurn(burn, 10, 0);
    expect(burn.value).toBe(10);
    burn = nextBurn(burn, 20, 1000);
    expect(burn.value).toBeCloseTo(13);
    burn = nextBurn(burn, 0, 2000);
    expect(burn.value).toBeCloseTo(9.1);
  });

  it("drops samples older than a minute before the new one", () => {
    const burn = nextBurn({ samples: [{ ts: 0, value: 100 }, { ts: 30_000, value: 10 }], value: 0 }, 10, 70_000);
    expect(burn.samples.map((s) => s.ts)).toEqual([30_000, 70_000]);
    expect(burn.value).toBeCloseTo(10);
  });
});

describe("the budget", () => {
  it.each([
    ["", { ok: true, value: null }],
    ["   ", { ok: true, value: null }],
    ["1.234", { ok: true, value: 1.23 }],
    ["0", { ok: true, value: 0 }],
    ["-1", { ok: false, error: BUDGET_INVALID }],
    ["abc", { ok: false, error: BUDGET_INVALID }],
    ["Infinity", { ok: false, error: BUDGET_INVALID }],
  ])("the field %j gives %o", (text, expected) => {
    expect(parseBudget(text)).toEqual(expected);
  });

  it.each([
    [5, null, false, null],
    [5, 0, false, null],
    [5, 10, false, { percent: 50, tone: "ok" }],
    [8, 10, false, { percent: 80, tone: "warn" }],
    [10, 10, false, { percent: 100, tone: "over" }],
    [25, 10, false, { percent: 100, tone: "over" }],
    [1, 10, true, { percent: 10, tone: "over" }],
  ])("spent %d of %o (exceeded %s) draws %o", (spent, budget, exceeded, bar) => {
    expect(budgetBar(spent, budget, exceeded)).toEqual(bar);
  });

  it.each([
    [null, "—"],
    [-1, "—"],
    [Number.POSITIVE_INFINITY, "—"],
    [59.6, "1:00"],
    [125, "2:05"],
  ])("an ETA of %o seconds reads %s", (seconds, text) => {
    expect(etaText(seconds)).toBe(text);
  });
});

describe("the cost trend", () => {
  const run = (total: number, status: CostHistoryItem["status"] = "done"): CostHistoryItem => ({
    plan_id: `00000000-0000-4000-8000-00000000000${total}`,
    completed_at: null,
    total_honey: total,
    status,
  });

  it("draws a single run in the middle", () => {
    const [point] = chartPoints([run(3)]);
    expect(point!.x).toBe(CHART.width / 2);
    expect(point!.y).toBe(CHART.inset);
  });

  it("puts the oldest run first and scales to the largest", () => {
    const points = chartPoints([run(4), run(2), run(0)]);
    expect(points.map((p) => p.item.total_honey)).toEqual([0, 2, 4]);
    expect(points.map((p) => p.x)).toEqual([CHART.inset, CHART.width / 2, CHART.width - CHART.inset]);
    expect(points.map((p) => p.y)).toEqual([CHART.height - CHART.inset, CHART.height / 2, CHART.inset]);
  });
});
