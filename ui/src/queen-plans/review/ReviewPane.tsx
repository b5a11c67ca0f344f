// The drone review pane: the drones' reports of one task, attempt by attempt, with the
// issues they found, their reports and the fixes they suggest.
import { Loader2 } from "lucide-react";
import { useState } from "react";
import { SEVERITIES, type Severity } from "../../contracts/planner";
import { cn } from "../../shell/cn";
import { useOpenHivesStore } from "../../shell/hives/openHivesStore";
import { applyFix } from "../queenApi";
import { smallButton } from "../planUi";
import { useReviewStore, type DroneReportView } from "../stores/reviewStore";
import { DronesSwitchBoard } from "./DronesSwitchBoard";
import { reviewApi } from "./reviewApi";
import { cardStateKey, durationText, initiallyOpen, isCleanReview, issuesBySeverity, orderReports, SEVERITY_CLASSES, worstSeverity } from "./reviewView";
import { SafeMarkdown } from "./SafeMarkdown";

function storedState(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function storeState(key: string, open: boolean): void {
  try {
    window.localStorage.setItem(key, open ? "1" : "0");
  } catch {
    // the card keeps its state until the pane goes
  }
}

/** A path of the hive as the editor opens it: relative ones below the hive's folder. */
function hivePath(root: string | null, file: string): string {
  if (file.startsWith("/") || root === null || root === "") return file;
  return `${root.replace(/\/+$/, "")}/${file}`;
}

function SeverityBadge({ severity, children }: { severity: Severity; children: string }) {
  return <span className={cn("rounded px-1 text-[10px] font-semibold", SEVERITY_CLASSES[severity])}>{children}</span>;
}

function DroneCard({ report, taskId, planId, root }: { report: DroneReportView; taskId: string; planId: string; root: string | null }) {
  const key = cardStateKey(taskId, report.droneId);
  const [open, setOpen] = useState(() => initiallyOpen(storedState(key), report.severitySummary));
  const [applied, setApplied] = useState<Record<string, string>>({});
  const streaming = report.droneVersion === "streaming";
  const toggle = () => {
    storeState(key, !open);
    setOpen(!open);
  };
  return (
    <article aria-label={`Drone ${report.droneId}`} className="rounded-md border border-neutral-800 bg-neutral-900">
      <div
        role="button"
        tabIndex={0}
        aria-expanded={open}
        className="flex cursor-pointer flex-wrap items-center gap-1.5 px-2 py-1.5 text-xs"
        onClick={toggle}
        onKeyDown={(e) => {
          if (e.key === "Enter" || e.key === " ") {
            e.preventDefault();
            toggle();
          }
        }}
      >
        <span className="font-semibold text-neutral-100">{report.droneId}</span>
        <span className="text-neutral-500">v{report.droneVersion}</span>
        {SEVERITIES.filter((s) => report.severitySummary[s] > 0).map((s) => (
          <SeverityBadge key={s} severity={s}>{`${report.severitySummary[s]} ${s} issues`}</SeverityBadge>
        ))}
        {streaming && <Loader2 aria-label="Review in progress" className="h-3 w-3 animate-spin text-amber-300" />}
        <span className="ml-auto tabular-nums text-amber-200">{report.honeySpent}</span>
        <span className="text-neutral-500">{durationText(report.durationMs)}</span>
      </div>
      {open && (
        <div className="flex flex-col gap-2 border-t border-neutral-800 p-2">
          {issuesBySeverity(report.issues).map((group) => (
            <ul key={group.severity} className="flex flex-col gap-1.5">
              {group.issues.map((issue, i) => (
                <li key={i} className="text-xs">
                  <div className="flex items-center gap-1.5">
                    <SeverityBadge severity={issue.severity}>{issue.severity}</SeverityBadge>
                    <span className="font-medium text-neutral-100">{issue.title}</span>
                  </div>
                  <p className="mt-0.5 text-neutral-400">{issue.description}</p>
                  {issue.filePath !== undefined && (
                    <button
                      type="button"
                      className="mt-0.5 font-mono text-[11px] text-sky-300 hover:underline"
                      onClick={() => void reviewApi.openAt(hivePath(root, issue.filePath!), issue.lineRange?.[0] ?? 1).catch(() => {})}
                    >
                      {issue.filePath}:{issue.lineRange?.[0] ?? 1}
                    </button>
                  )}
                </li>
              ))}
            </ul>
          ))}
          <SafeMarkdown text={report.markdownReport} />
          {(report.suggestedFixes ?? []).length > 0 && (
            <div className="flex flex-wrap gap-1.5">
              {report.suggestedFixes!.map((fix) => (
                <button
                  key={fix.title}
                  type="button"
                  title={fix.promptForWorker}
                  className={smallButton.secondary}
                  onClick={() =>
                    void applyFix(taskId, planId, { title: fix.title, prompt_for_worker: fix.promptForWorker, target_files: fix.targetFiles, priority: fix.priority }).then(
                      (answer) => answer && setApplied((a) => ({ ...a, [fix.title]: answer.followUpTaskId })),
                    )
                  }
                >
                  {applied[fix.title] ? `${fix.title} → ${applied[fix.title]}` : fix.title}
                </button>
              ))}
            </div>
          )}
        </div>
      )}
    </article>
  );
}

export function ReviewPane({ taskId, hiveId, planId }: { taskId: string | null; hiveId: string | null; planId: string | null }) {
  const reviews = useReviewStore((s) => (taskId ? s.reviewsByTask[taskId] : undefined));
  const active = useReviewStore((s) => (taskId ? s.activeAttemptByTask[taskId] : undefined));
  const root = useOpenHivesStore((s) => s.hives.find((h) => h.id === hiveId)?.path ?? null);
  const review = reviews?.find((r) => r.attempt === active) ?? reviews?.[reviews.length - 1] ?? null;

  let body;
  if (taskId === null) body = <p className="p-3 text-sm text-neutral-500">Select a task to see its drone review</p>;
  else if (!review) {
    body = (
      <div className="flex flex-col items-center gap-2 p-4 text-center text-sm text-neutral-400">
        <p>Drones will review this task once it completes</p>
        <div className="flex gap-1.5 text-[10px]">
          {["Task", "Drones", "Review"].map((chip) => (
            <span key={chip} className="rounded-full border border-neutral-700 px-2 py-0.5">
              {chip}
            </span>
          ))}
        </div>
      </div>
    );
  } else {
    const ordered = orderReports(review.droneReports);
    body = (
      <div className="flex flex-col gap-2 p-2">
        {reviews!.length > 1 && (
          <div role="group" aria-label="Attempt history" className="flex gap-1">
            {reviews!.map((r) => {
              const worst = worstSeverity(r.combinedSeveritySummary) ?? "info";
              return (
                <button
                  key={r.attempt}
                  type="button"
                  aria-pressed={r.attempt === review.attempt}
                  className={cn("rounded px-2 py-0.5 text-[11px]", SEVERITY_CLASSES[worst], r.attempt === review.attempt && "ring-2 ring-amber-300")}
                  onClick={() => useReviewStore.getState().setActiveAttempt(taskId, r.attempt)}
                >
                  Attempt {r.attempt}
                </button>
              );
            })}
          </div>
        )}
        {isCleanReview(review.droneReports) ? (
          <p className="text-sm text-emerald-300">No issues found — clean review</p>
        ) : (
          ordered.map((report) => <DroneCard key={`${review.runId}:${report.droneId}`} report={report} taskId={taskId} planId={planId ?? ""} root={root} />)
        )}
      </div>
    );
  }

  return (
    <section aria-label="Drone review" className="flex h-full flex-col">
      {hiveId !== null && (
        <div className="flex items-center justify-between border-b border-neutral-800 px-2 py-1.5 text-xs text-neutral-400">
          <span>{taskId ? `Review of ${taskId}` : "Drone review"}</span>
          <DronesSwitchBoard hiveId={hiveId} />
        </div>
      )}
      <div className="min-h-0 flex-1 overflow-auto">{body}</div>
    </section>
  );
}
