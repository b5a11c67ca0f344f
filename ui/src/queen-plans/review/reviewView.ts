// How the drone review pane orders and describes the drones' reports.
import { SEVERITIES, type Severity, type SeveritySummary } from "../../contracts/planner";
import type { DroneReportView, ReviewIssueView } from "../stores/reviewStore";

/** The most severe severity the summary counts, or null when it counts none. */
export function worstSeverity(summary: SeveritySummary): Severity | null {
  return SEVERITIES.find((s) => summary[s] > 0) ?? null;
}

/** Reports by their most severe issue, reports without issues last, keeping the given order among equals. */
export function orderReports(reports: readonly DroneReportView[]): DroneReportView[] {
  const rank = (report: DroneReportView) => {
    const worst = worstSeverity(report.severitySummary);
    return worst === null ? SEVERITIES.length : SEVERITIES.indexOf(worst);
  };
  return reports.map((report, index) => ({ report, index })).sort((a, b) => rank(a.report) - rank(b.report) || a.index - b.index).map((e) => e.report);
}

export function isCleanReview(reports: readonly DroneReportView[]): boolean {
  return reports.length > 0 && reports.every((r) => worstSeverity(r.severitySummary) === null && r.issues.length === 0);
}

/** "<n>ms" under a second, else seconds with one decimal. */
export function durationText(ms: number): string {
  return ms < 1000 ? `${ms}ms` : `${(ms / 1000).toFixed(1)}s`;
}

export function cardStateKey(taskId: string, droneId: string): string {
  return `drone-card:${taskId}:${droneId}`;
}

/** A stored choice wins; without one a card starts open unless every severity present is "info". */
export function initiallyOpen(stored: string | null, summary: SeveritySummary): boolean {
  if (stored === "1") return true;
  if (stored === "0") return false;
  const present = SEVERITIES.filter((s) => summary[s] > 0);
  return !(present.length > 0 && present.every((s) => s === "info"));
}

/** The issues grouped by severity, in rank order. */
export function issuesBySeverity(issues: readonly ReviewIssueView[]): { severity: Severity; issues: ReviewIssueView[] }[] {
  return SEVERITIES.map((severity) => ({ severity, issues: issues.filter((i) => i.severity === severity) })).filter((g) => g.issues.length > 0);
}

export const SEVERITY_CLASSES: Record<Severity, string> = {
  critical: "bg-red-700 text-white",
  high: "bg-red-500/80 text-white",
  medium: "bg-amber-500/80 text-neutral-950",
  low: "bg-sky-600/80 text-white",
  info: "bg-neutral-600 text-neutral-100",
};
