// The drones' reviews of each task, one per attempt, and which attempt the review pane shows.
// Issues found while the drones still work are added to the latest review as they arrive.
import { create } from "zustand";
import type { AggregatedReview, ReviewIssue, Severity, SeveritySummary } from "../../contracts/planner";

export interface ReviewIssueView {
  severity: Severity;
  title: string;
  description: string;
  category: string;
  filePath?: string;
  lineRange?: [number, number];
  fixHint?: string;
}

export interface SuggestedFixView {
  title: string;
  promptForWorker: string;
  targetFiles: string[];
  priority: Severity;
}

export interface DroneReportView {
  droneId: string;
  droneVersion: string;
  durationMs: number;
  severitySummary: SeveritySummary;
  issues: ReviewIssueView[];
  markdownReport: string;
  honeySpent: number;
  suggestedFixes?: SuggestedFixView[];
}

export interface Review {
  taskId: string;
  runId: string;
  attempt: number;
  combinedSeverity: Severity;
  combinedSeveritySummary: SeveritySummary;
  droneReports: DroneReportView[];
  combinedMarkdown: string;
  honeyTotal: number;
}

export function issueView(issue: ReviewIssue): ReviewIssueView {
  return {
    severity: issue.severity,
    title: issue.title,
    description: issue.description,
    category: issue.category,
    ...(issue.file_path !== undefined ? { filePath: issue.file_path } : {}),
    ...(issue.line_range !== undefined ? { lineRange: issue.line_range } : {}),
    ...(issue.fix_hint !== undefined ? { fixHint: issue.fix_hint } : {}),
  };
}

export function reviewView(review: AggregatedReview): Review {
  return {
    taskId: review.task_id,
    runId: review.run_id,
    attempt: review.attempt,
    combinedSeverity: review.combined_severity,
    combinedSeveritySummary: review.combined_severity_summary,
    droneReports: review.drone_reports.map((report) => ({
      droneId: report.drone_id,
      droneVersion: report.drone_version,
      durationMs: report.duration_ms,
      severitySummary: report.severity_summary,
      issues: report.issues.map(issueView),
      markdownReport: report.markdown_report,
      honeySpent: report.honey_spent,
      ...(report.suggested_fixes !== undefined
        ? {
            suggestedFixes: report.suggested_fixes.map((fix) => ({
              title: fix.title,
              promptForWorker: fix.prompt_for_worker,
              targetFiles: fix.target_files,
              priority: fix.priority,
            })),
          }
        : {}),
    })),
    combinedMarkdown: review.combined_markdown,
    honeyTotal: review.honey_total,
  };
}

const zeroSummary = (): SeveritySummary => ({ critical: 0, high: 0, medium: 0, low: 0, info: 0 });

export interface ReviewStoreState {
  reviewsByTask: Record<string, Review[]>;
  activeAttemptByTask: Record<string, number>;
  applyAggregated(review: AggregatedReview): void;
  applyPartial(taskId: string, runId: string, droneId: string, issue: ReviewIssue): void;
  setActiveAttempt(taskId: string, attempt: number): void;
  clearTask(taskId: string): void;
  getAttempts(taskId: string): number[];
  getActiveReview(taskId: string): Review | null;
}

export const useReviewStore = create<ReviewStoreState>()((set, get) => ({
  reviewsByTask: {},
  activeAttemptByTask: {},
  applyAggregated(aggregated) {
    const review = reviewView(aggregated);
    set((s) => {
      const others = (s.reviewsByTask[review.taskId] ?? []).filter((r) => r.attempt !== review.attempt);
      const reviews = [...others, review].sort((a, b) => a.attempt - b.attempt);
      return {
        reviewsByTask: { ...s.reviewsByTask, [review.taskId]: reviews },
        activeAttemptByTask: { ...s.activeAttemptByTask, [review.taskId]: reviews[reviews.length - 1]!.attempt },
      };
    });
  },
  applyPartial(taskId, runId, droneId, issue) {
    set((s) => {
      const reviews = s.reviewsByTask[taskId];
      const last = reviews?.[reviews.length - 1];
      if (!reviews || !last || last.runId !== runId) return s;
      const found = last.droneReports.find((r) => r.droneId === droneId);
      const report: DroneReportView = found ?? {
        droneId,
        droneVersion: "streaming",
        durationMs: 0,
        severitySummary: zeroSummary(),
        issues: [],
        markdownReport: "",
        honeySpent: 0,
      };
      const updated: DroneReportView = {
        ...report,
        issues: [...report.issues, issueView(issue)],
        severitySummary: { ...report.severitySummary, [issue.severity]: report.severitySummary[issue.severity] + 1 },
      };
      const droneReports = found ? last.droneReports.map((r) => (r === found ? updated : r)) : [...last.droneReports, updated];
      return { reviewsByTask: { ...s.reviewsByTask, [taskId]: [...reviews.slice(0, -1), { ...last, droneReports }] } };
    });
  },
  setActiveAttempt: (taskId, attempt) => set((s) => ({ activeAttemptByTask: { ...s.activeAttemptByTask, [taskId]: attempt } })),
  clearTask: (taskId) =>
    set((s) => {
      const { [taskId]: _r, ...reviewsByTask } = s.reviewsByTask;
      const { [taskId]: _a, ...activeAttemptByTask } = s.activeAttemptByTask;
      return { reviewsByTask, activeAttemptByTask };
    }),
  getAttempts: (taskId) => (get().reviewsByTask[taskId] ?? []).map((r) => r.attempt),
  getActiveReview(taskId) {
    const reviews = get().reviewsByTask[taskId] ?? [];
    const active = get().activeAttemptByTask[taskId];
    return reviews.find((r) => r.attempt === active) ?? reviews[reviews.length - 1] ?? null;
  },
}));
