import { describe, expect, it } from "vitest";
import type { SeveritySummary } from "../../contracts/planner";
import type { DroneReportView } from "../stores/reviewStore";
import { durationText, initiallyOpen, isCleanReview, orderReports } from "./reviewView";

const summary = (counts: Partial<SeveritySummary>): SeveritySummary => ({ critical: 0, high: 0, medium: 0, low: 0, info: 0, ...counts });
const report = (droneId: string, counts: Partial<SeveritySummary> = {}): DroneReportView => ({
  droneId,
  droneVersion: "1.0.0",
  durationMs: 0,
  severitySummary: summary(counts),
  issues: [],
  markdownReport: "",
  honeySpent: 1,
});

describe("drone reports in the review pane", () => {
  it("go by their most severe issue, clean ones last, keeping the order among equals", () => {
    const reports = [report("clean"), report("style", { low: 3 }), report("perf", { high: 1, low: 9 }), report("security", { high: 2 }), report("a11y", { critical: 1 })];
    expect(orderReports(reports).map((r) => r.droneId)).toEqual(["a11y", "perf", "security", "style", "clean"]);
  });

  it("is clean only with reports and no issue in any", () => {
    expect(isCleanReview([report("a"), report("b")])).toBe(true);
    expect(isCleanReview([report("a"), report("b", { info: 1 })])).toBe(false);
    expect(isCleanReview([])).toBe(false);
  });

  it.each<[string | null, Partial<SeveritySummary>, boolean]>([
    [null, { info: 2 }, false],
    [null, { info: 2, low: 1 }, true],
    [null, {}, true],
    ["1", { info: 2 }, true],
    ["0", { high: 1 }, false],
  ])("a card stored as %j with %o starts open: %s", (stored, counts, open) => {
    expect(initiallyOpen(stored, summary(counts))).toBe(open);
  });

  it("writes durations in milliseconds under a second", () => {
    expect([durationText(999), durationText(1000), durationText(12_345)]).toEqual(["999ms", "1.0s", "12.3s"]);
  });
});
