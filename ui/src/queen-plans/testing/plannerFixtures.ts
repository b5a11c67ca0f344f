// Small valid planner records and events for tests, each overridable member by member.
import type { PlanDag, PlanTask } from "../../contracts/planner";
import type { PlannerEvent, PlannerEventOf, PlannerEventType } from "../../contracts/plannerEvents";

export const PLAN_ID = "6f1c1d0e-4d55-4c33-9a8e-0c6b2a7f5e11";
export const HIVE_ID = "0b7e5e43-9d7b-4c1e-8f2a-3c4d5e6f7a81";
export const WORKER_ID = "8a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
export const USER_ID = "1d2e3f40-5a6b-4c7d-8e9f-0a1b2c3d4e5f";

let eventCounter = 0;
export function eventId(): string {
  eventCounter += 1;
  return `00000000-0000-4000-8000-${eventCounter.toString(16).padStart(12, "0")}`;
}

export function task(id: string, deps: string[] = [], extra: Partial<PlanTask> = {}): PlanTask {
  return {
    id,
    title: `Task ${id}`,
    description: `Do ${id}`,
    deps,
    parallelizable: true,
    required_capability: "backend",
    estimated_complexity: 2,
    acceptance_criteria: ["it works"],
    drones_required: [],
    output_paths: [],
    ...extra,
  };
}

export function dag(tasks: PlanTask[], extra: Partial<PlanDag> = {}): PlanDag {
  return { plan_id: PLAN_ID, created_at: "2026-12-17T10:00:00Z", version: 1, spec_summary: "Build it", tasks, ...extra };
}

/** An event of `type` with its envelope; `members` supplies the rest. */
export function plannerEvent<T extends PlannerEventType>(type: T, members: Omit<PlannerEventOf<T>, "type" | "event_id" | "timestamp">): PlannerEventOf<T> {
  const envelope =
    type === "queen.permission_request" || type === "queen.permission_auto_denied"
      ? {}
      : { event_id: eventId(), timestamp: "2026-12-17T10:00:00.000Z" };
  return { type, ...envelope, ...members } as PlannerEvent as PlannerEventOf<T>;
}

export function spawnEvent(taskId = "T1", extra: Partial<PlannerEventOf<"queen.execution.worker_spawn">> = {}) {
  return plannerEvent("queen.execution.worker_spawn", {
    plan_id: PLAN_ID,
    task_id: taskId,
    assignment: {
      task_id: taskId,
      worker_id: WORKER_ID,
      cli: "claude-code",
      model: "opus",
      working_dir: ".",
      status: "spawning",
    },
    prompt: "Write hello.txt",
    timeout_ms: 600_000,
    ...extra,
  });
}

export function severitySummary(counts: Partial<Record<"critical" | "high" | "medium" | "low" | "info", number>> = {}) {
  return { critical: 0, high: 0, medium: 0, low: 0, info: 0, ...counts };
}

export function aggregatedReview(taskId: string, attempt: number, runId = `run-${attempt}`) {
  return {
    task_id: taskId,
    run_id: runId,
    attempt,
    combined_severity_summary: severitySummary({ low: 1 }),
    combined_severity: "low" as const,
    drone_reports: [
      {
        drone_id: "style",
        drone_version: "1.0.0",
        task_id: taskId,
        run_id: runId,
        started_at: "2026-12-17T10:00:00Z",
        finished_at: "2026-12-17T10:00:01Z",
        duration_ms: 1000,
        severity_summary: severitySummary({ low: 1 }),
        issues: [{ severity: "low" as const, title: "Long line", description: "Line 3 is long", category: "style", file_path: "a.ts", line_range: [3, 3] as [number, number] }],
        markdown_report: "# Style",
        honey_spent: 3,
      },
    ],
    critical_issues: [],
    combined_markdown: "# Review",
    honey_total: 3,
    aggregated_at: "2026-12-17T10:00:02Z",
  };
}
