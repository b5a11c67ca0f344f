// The records the planner and the page exchange: the plan's task graph, clarifying
// questions, worker assignments, reviews, mailbox messages, settings, costs and the
// worker's reports. Everything the planner sends is checked against these before the
// page acts on it.
import { z } from "./zodSetup";

const dateTime = () => z.iso.datetime({ offset: true });
const nonNegativeInt = () => z.number().int().nonnegative();

export const TaskIdSchema = z.string().regex(/^T[0-9]+$/, "task id must match /^T[0-9]+$/");
export const QuestionIdSchema = z.string().regex(/^Q[0-9]+$/, "clarifying question id must match /^Q[0-9]+$/");
export const AnswerIdSchema = z.string().regex(/^Q[0-9]+$/, "answer id must match /^Q[0-9]+$/");
export const MailboxTopicSchema = z.string().regex(/^[a-z0-9._-]{1,120}$/);

export const CAPABILITIES = ["frontend", "backend", "db", "infra", "test", "docs", "devops"] as const;
/** In display order. */
export const DRONE_KINDS = ["security", "migration", "contract", "performance", "testcov", "a11y", "refactor", "style"] as const;
/** In rank order, most severe first. */
export const SEVERITIES = ["critical", "high", "medium", "low", "info"] as const;
export const PLANNER_CLIS = ["claude-code", "codex", "opencode", "aider", "cline", "goose", "cursor"] as const;
export const ASSIGNMENT_STATUSES = ["pending", "spawning", "running", "succeeded", "failed", "killed", "timeout"] as const;
export const PLAN_STATUSES = [
  "pending",
  "planning",
  "validating",
  "awaiting_clarifications",
  "ready",
  "running",
  "succeeded",
  "failed",
  "canceled",
] as const;
export const WORKER_FAILURE_REASONS = [
  "cli_not_installed",
  "unknown_cli",
  "spawn_failed",
  "non_zero_exit",
  "timeout",
  "path_traversal",
  "diff_too_large",
  "canceled",
  "bridge_not_implemented",
  "unknown_error",
] as const;

export const CapabilitySchema = z.enum(CAPABILITIES);
export const DroneKindSchema = z.enum(DRONE_KINDS);
export const SeveritySchema = z.enum(SEVERITIES);
export const PlannerCliSchema = z.enum(PLANNER_CLIS);
export const AssignmentStatusSchema = z.enum(ASSIGNMENT_STATUSES);
export const PlanStatusSchema = z.enum(PLAN_STATUSES);
export const MessageFormatSchema = z.enum(["markdown", "json", "text"]);
export const PolicyModeSchema = z.enum(["auto", "ask", "deny"]);
export const PermissionDecisionSchema = z.enum(["allow", "deny"]);
export const EscalationActionSchema = z.enum(["take_over", "mark_done", "abort"]);
export const RunOutcomeSchema = z.enum(["done", "escalated", "cancelled"]);
export const WorkerFailureReasonSchema = z.enum(WORKER_FAILURE_REASONS);

export const PlanTaskSchema = z.object({
  id: TaskIdSchema,
  title: z.string().min(1).max(80),
  description: z.string().min(1).max(2000),
  deps: z
    .array(TaskIdSchema)
    .default([])
    .refine((deps) => new Set(deps).size === deps.length, "duplicate deps"),
  parallelizable: z.boolean(),
  required_capability: CapabilitySchema,
  estimated_complexity: z.number().int().min(1).max(5),
  acceptance_criteria: z.array(z.string().min(1)).min(1).max(8),
  drones_required: z.array(DroneKindSchema).default([]),
  output_paths: z.array(z.string().min(1)).default([]),
});

/**
 * Whether the tasks' dependencies form a cycle. A depth-first walk in list order with an
 * explicit stack, so a long chain of tasks cannot exhaust the call stack; dependencies on
 * unknown tasks are skipped (they are reported on their own).
 */
export function hasCycle(tasks: readonly { id: string; deps: readonly string[] }[]): boolean {
  const byId = new Map(tasks.map((t) => [t.id, t]));
  const mark = new Map<string, "path" | "done">();
  for (const start of tasks) {
    if (mark.has(start.id)) continue;
    const stack: { id: string; next: number }[] = [{ id: start.id, next: 0 }];
    mark.set(start.id, "path");
    while (stack.length > 0) {
      const top = stack[stack.length - 1]!;
      const deps = byId.get(top.id)!.deps;
      if (top.next >= deps.length) {
        mark.set(top.id, "done");
        stack.pop();
        continue;
      }
      const dep = deps[top.next++]!;
      if (!byId.has(dep)) continue;
      const seen = mark.get(dep);
      if (seen === "path") return true;
      if (seen === undefined) {
        mark.set(dep, "path");
        stack.push({ id: dep, next: 0 });
      }
    }
  }
  return false;
}

export const PlanDagSchema = z
  .object({
    plan_id: z.uuid(),
    created_at: dateTime(),
    version: z.number().int().positive(),
    spec_summary: z.string().min(1).max(160),
    tasks: z.array(PlanTaskSchema).min(1).max(64),
  })
  .superRefine((dag, ctx) => {
    const ids = new Set(dag.tasks.map((t) => t.id));
    dag.tasks.forEach((task, index) => {
      for (const dep of task.deps) {
        if (!ids.has(dep)) ctx.addIssue({ code: "custom", message: `dangling dep ref: ${dep}`, path: ["tasks", index, "deps"] });
      }
    });
    if (hasCycle(dag.tasks)) ctx.addIssue({ code: "custom", message: "DAG contains a cycle", path: ["tasks"] });
  });

export const ClarifyingQuestionSchema = z.object({
  id: QuestionIdSchema,
  question: z.string().min(5),
  options: z.array(z.string()).max(5).optional(),
  blocks_task_ids: z.array(z.string()).max(8).optional(),
});

export const AnswerSchema = z.object({ id: AnswerIdSchema, value: z.string().min(1).max(500) });
export const AnswersRequestSchema = z.object({ answers: z.array(AnswerSchema).min(1).max(4) });

export const WorkerAssignmentSchema = z.object({
  task_id: TaskIdSchema,
  worker_id: z.uuid(),
  cli: PlannerCliSchema,
  model: z.string().min(1),
  working_dir: z.string().min(1),
  started_at: dateTime().optional(),
  ended_at: dateTime().optional(),
  status: AssignmentStatusSchema,
});

export const DiffSummarySchema = z.object({ files: nonNegativeInt(), additions: nonNegativeInt(), deletions: nonNegativeInt() });

export const ReviewIssueSchema = z.object({
  severity: SeveritySchema,
  title: z.string().min(1).max(200),
  description: z.string(),
  file_path: z.string().optional(),
  line_range: z.tuple([z.number().int().min(1), z.number().int().min(1)]).optional(),
  category: z.string(),
  fix_hint: z.string().optional(),
});

export const SuggestedFixSchema = z.object({
  title: z.string(),
  prompt_for_worker: z.string(),
  target_files: z.array(z.string()).default([]),
  priority: SeveritySchema,
});

export const SeveritySummarySchema = z.object({
  critical: nonNegativeInt(),
  high: nonNegativeInt(),
  medium: nonNegativeInt(),
  low: nonNegativeInt(),
  info: nonNegativeInt(),
});

export const DroneReportSchema = z.object({
  drone_id: z.string(),
  drone_version: z.string(),
  task_id: z.string(),
  run_id: z.string(),
  started_at: dateTime(),
  finished_at: dateTime(),
  duration_ms: nonNegativeInt(),
  severity_summary: SeveritySummarySchema,
  issues: z.array(ReviewIssueSchema),
  markdown_report: z.string(),
  suggested_fixes: z.array(SuggestedFixSchema).optional(),
  honey_spent: nonNegativeInt(),
});

export const AggregatedReviewSchema = z.object({
  task_id: z.string().min(1).max(64),
  run_id: z.string().min(1).max(36),
  attempt: z.number().int().positive(),
  combined_severity_summary: SeveritySummarySchema,
  combined_severity: SeveritySchema,
  drone_reports: z.array(DroneReportSchema),
  critical_issues: z.array(ReviewIssueSchema.extend({ drone_id: z.string() })),
  combined_markdown: z.string(),
  honey_total: nonNegativeInt(),
  aggregated_at: dateTime(),
  memory_ref: z.string().optional(),
});

export const MailboxMessageSchema = z.object({
  id: z.uuid(),
  hive_id: z.uuid(),
  from_worker_id: z.uuid(),
  to_worker_id: z.uuid().nullable(),
  topic: MailboxTopicSchema.nullable(),
  content: z.string(),
  format: MessageFormatSchema,
  created_at: dateTime(),
  read_at: dateTime().nullable(),
});

export const ReplanHistoryEntrySchema = z.object({
  attempt: z.number().int().positive(),
  reason: z.string(),
  failed_task_id: z.string().nullable(),
  at: dateTime(),
});

export const DroneSettingSchema = z.object({
  enabled: z.boolean().default(true),
  min_severity_shown: SeveritySchema.default("info"),
  promote_threshold: SeveritySchema.optional(),
  timeout_ms_override: z.number().int().min(5000).max(600000).optional(),
});

export const DronesSettingsSchema = z.object(
  Object.fromEntries(DRONE_KINDS.map((kind) => [kind, DroneSettingSchema])) as Record<
    (typeof DRONE_KINDS)[number],
    typeof DroneSettingSchema
  >,
);

export const PermissionPolicySchema = z.object({ tool_id: z.string().min(1).max(64), mode: PolicyModeSchema });

export const CostHistoryItemSchema = z.object({
  plan_id: z.uuid(),
  completed_at: dateTime().nullable(),
  total_honey: z.number().nonnegative(),
  status: RunOutcomeSchema,
});
export const CostHistorySchema = z.object({ items: z.array(CostHistoryItemSchema) });

export const CostTickSchema = z.object({
  hive_id: z.uuid(),
  plan_id: z.uuid(),
  total_honey: z.number().nonnegative(),
  burn_rate_per_min: z.number().nonnegative(),
  by_worker: z.array(z.object({ worker_id: z.uuid(), honey: z.number().nonnegative() })),
  eta_seconds: z.number().nullable(),
  budget_honey: z.number().nullable(),
  budget_exceeded: z.boolean(),
  ts: dateTime(),
});

export const PlanSummarySchema = z.object({
  id: z.uuid(),
  hive_id: z.uuid(),
  user_id: z.uuid(),
  status: PlanStatusSchema,
  spec_md_hash: z.string(),
  current_dag_id: z.uuid().optional(),
  created_at: dateTime(),
  updated_at: dateTime(),
});
export const PlanAnswerSchema = PlanSummarySchema.extend({ round_index: z.number().int() });
export const PlanOfHiveSchema = z.object({ plan: PlanSummarySchema, current_dag: z.unknown().nullable() }).nullable();

export const GitContextSchema = z.object({
  branch: z.string().min(1).max(255),
  head_sha: z.string().min(1).max(64),
  recent_commits: z.array(z.string().min(1).max(500)).max(20),
  changed_files: z.array(z.string().min(1).max(1024)).max(200),
});

export const ArtifactLinksSchema = z.object({
  diff_put_url: z.url(),
  diff_get_url: z.url(),
  snapshot_put_url: z.url(),
  snapshot_get_url: z.url(),
});

export const MailboxPostSchema = z
  .object({
    hive_id: z.uuid(),
    from_worker_id: z.uuid(),
    to_worker_id: z.uuid().optional(),
    topic: MailboxTopicSchema.optional(),
    content: z.string().min(1).max(64000),
    format: MessageFormatSchema.default("markdown"),
  })
  .refine((post) => (post.to_worker_id === undefined) !== (post.topic === undefined), {
    message: "exactly one of to_worker_id or topic must be set",
  });

export const PermissionResponseSchema = z.object({ decision: PermissionDecisionSchema, remember: z.boolean().default(false) });
export const PolicyChangeSchema = z.object({ mode: PolicyModeSchema });
export const EscalationResumeSchema = z.object({ guidance: z.string().min(1).max(8000) });
export const FollowUpRequestSchema = z.object({ plan_id: z.string().min(1), fix: SuggestedFixSchema });
export const FollowUpAnswerSchema = z.object({ follow_up_task_id: z.string().min(1), plan_id: z.string().min(1) });

const artifactUrl = () => z.string().min(1).max(2048);

export const WorkerOutputMessageSchema = z.object({
  type: z.literal("worker.output"),
  plan_id: z.uuid(),
  task_id: TaskIdSchema,
  worker_id: z.uuid(),
  chunk: z.string(),
  stream: z.enum(["stdout", "stderr"]),
});
export const WorkerTaskDoneMessageSchema = z.object({
  type: z.literal("worker.task_done"),
  plan_id: z.uuid(),
  task_id: TaskIdSchema,
  worker_id: z.uuid(),
  diff_summary: DiffSummarySchema,
  artifacts: z.object({ diff_url: artifactUrl(), snapshot_url: artifactUrl(), hive_context_ref: artifactUrl().optional() }).optional(),
  exit_code: z.number().int(),
});
export const WorkerTaskFailedMessageSchema = z.object({
  type: z.literal("worker.task_failed"),
  plan_id: z.uuid(),
  task_id: TaskIdSchema,
  worker_id: z.uuid().optional(),
  reason: WorkerFailureReasonSchema,
  details: z.string().optional(),
  exit_code: z.number().int().optional(),
});
export const WorkerMessageSchema = z.discriminatedUnion("type", [
  WorkerOutputMessageSchema,
  WorkerTaskDoneMessageSchema,
  WorkerTaskFailedMessageSchema,
]);

export type PlanTask = z.infer<typeof PlanTaskSchema>;
export type PlanDag = z.infer<typeof PlanDagSchema>;
export type ClarifyingQuestion = z.infer<typeof ClarifyingQuestionSchema>;
export type Answer = z.infer<typeof AnswerSchema>;
export type WorkerAssignment = z.infer<typeof WorkerAssignmentSchema>;
export type DiffSummary = z.infer<typeof DiffSummarySchema>;
export type ReviewIssue = z.infer<typeof ReviewIssueSchema>;
export type SuggestedFix = z.infer<typeof SuggestedFixSchema>;
export type Severity = z.infer<typeof SeveritySchema>;
export type SeveritySummary = z.infer<typeof SeveritySummarySchema>;
export type AggregatedReview = z.infer<typeof AggregatedReviewSchema>;
export type MailboxMessage = z.infer<typeof MailboxMessageSchema>;
export type ReplanHistoryEntry = z.infer<typeof ReplanHistoryEntrySchema>;
export type DronesSettings = z.infer<typeof DronesSettingsSchema>;
export type PermissionPolicy = z.infer<typeof PermissionPolicySchema>;
export type PolicyMode = z.infer<typeof PolicyModeSchema>;
export type CostHistoryItem = z.infer<typeof CostHistoryItemSchema>;
export type CostTick = z.infer<typeof CostTickSchema>;
export type PlanSummary = z.infer<typeof PlanSummarySchema>;
export type GitContext = z.infer<typeof GitContextSchema>;
export type ArtifactLinks = z.infer<typeof ArtifactLinksSchema>;
export type EscalationAction = z.infer<typeof EscalationActionSchema>;
export type WorkerFailureReason = z.infer<typeof WorkerFailureReasonSchema>;
export type WorkerMessage = z.infer<typeof WorkerMessageSchema>;
export type WorkerTaskDoneMessage = z.infer<typeof WorkerTaskDoneMessageSchema>;
export type WorkerTaskFailedMessage = z.infer<typeof WorkerTaskFailedMessageSchema>;
