// The cost dashboard's figures: the time left, the budget bar, the budget field's rules and
// the points of the cost trend.
import type { CostHistoryItem } from "../../contracts/planner";

/** Minutes, a colon and two-digit seconds after rounding; "—" when unknown or negative. */
export function etaText(seconds: number | null | undefined): string {
  if (seconds === null || seconds === undefined || !Number.isFinite(seconds) || seconds < 0) return "—";
  const total = Math.round(seconds);
  return `${Math.floor(total / 60)}:${String(total % 60).padStart(2, "0")}`;
}

export type BudgetTone = "ok" | "warn" | "over";

/** The bar of spend against a budget; null without a budget above 0. */
export function budgetBar(spent: number, budget: number | null, exceeded: boolean): { percent: number; tone: BudgetTone } | null {
  if (budget === null || !(budget > 0)) return null;
  const ratio = spent / budget;
  const tone: BudgetTone = exceeded || ratio >= 1 ? "over" : ratio >= 0.8 ? "warn" : "ok";
  return { percent: Math.min(ratio * 100, 100), tone };
}

export const BUDGET_INVALID = "Enter a non-negative number, or leave blank to clear.";

/** The budget field's value: null clears, a number of 0 or more rounded to cents, else the error. */
export function parseBudget(text: string): { ok: true; value: number | null } | { ok: false; error: string } {
  const trimmed = text.trim();
  if (trimmed === "") return { ok: true, value: null };
  const value = Number(trimmed);
  if (!Number.isFinite(value) || value < 0) return { ok: false, error: BUDGET_INVALID };
  return { ok: true, value: Math.round(value * 100) / 100 };
}

export const CHART = { width: 300, height: 64, inset: 4 } as const;

export interface ChartPoint {
  x: number;
  y: number;
  item: CostHistoryItem;
}

/** The runs oldest first, spread evenly across the drawing (one run in its middle). */
export function chartPoints(newestFirst: readonly CostHistoryItem[]): ChartPoint[] {
  const items = [...newestFirst].reverse();
  const top = Math.max(0.01, ...items.map((i) => i.total_honey));
  const span = CHART.width - 2 * CHART.inset;
  const rise = CHART.height - 2 * CHART.inset;
  return items.map((item, index) => ({
    x: items.length === 1 ? CHART.width / 2 : CHART.inset + (span * index) / (items.length - 1),
    y: CHART.inset + rise * (1 - item.total_honey / top),
    item,
  }));
}
