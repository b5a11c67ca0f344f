// The planner's live events, as they arrive on a hive's planner socket or on a plan's
// event stream: one union by `type`. An event that does not match is dropped before it
// reaches any store.
import {
  AggregatedReviewSchema,
  ClarifyingQuestionSchema,
  DiffSummarySchema,
  EscalationActionSchema,
  MailboxMessageSchema,
  PlanDagSchema,
  PlanTaskSchema,
  ReplanHistoryEntrySchema,
  ReviewIssueSchema,
  SeveritySchema,
  SeveritySummarySchema,
  TaskIdSchema,
  WorkerAssignmentSchema,
} from "./planner";
import { z } from "./zodSetup";

const text = () => z.string().min(1);
const envelope = { event_id: z.uuid(), timestamp: z.iso.datetime({ offset: true }) };
const event = <T extends string, S extends z.ZodRawShape>(type: T, shape: S) =>
  z.object({ type: z.literal(type), ...envelope, ...shape });

const planId = z.uuid();
const nonNegative = () => z.number().int().nonnegative();

export const PlannerEventSchema = z.discriminatedUnion("type", [
  event("queen.plan.started", { plan_id: planId }),
  event("queen.plan.thought", {
    plan_id: planId,
    delta: z.string(),
    source: z.enum(["content", "reasoning"]).optional(),
    phase: z.enum(["planner", "validator", "replanner", "executor"]).optional(),
  }),
  event("queen.plan.phase_started", { plan_id: planId, phase: z.enum(["validator", "executor"]), label: text() }),
  event("queen.plan.phase_done", { plan_id: planId, phase: z.enum(["validator", "executor"]) }),
  event("queen.plan.task_added", { plan_id: planId, task: PlanTaskSchema }),
  event("queen.plan.clarifying_questions", { plan_id: planId, questions: z.array(ClarifyingQuestionSchema) }),
  event("queen.plan.resumed", { plan_id: planId, round_index: nonNegative() }),
  event("queen.plan.complete", { plan_id: planId, dag: PlanDagSchema }),
  event("queen.plan.failed", { plan_id: planId, code: text(), message: text() }),
  event("queen.execution.worker_spawn", {
    plan_id: planId,
    task_id: TaskIdSchema,
    assignment: WorkerAssignmentSchema,
    prompt: text(),
    env: z.record(z.string(), z.string()).optional(),
    timeout_ms: z.number().int().positive().default(600_000),
    parent_worker_id: z.uuid().optional(),
    depth: z.number().int().min(0).max(3).optional(),
  }),
  event("queen.execution.worker_output", {
    plan_id: planId,
    task_id: TaskIdSchema,
    worker_id: z.uuid(),
    chunk: z.string(),
    stream: z.enum(["stdout", "stderr"]),
  }),
  event("queen.execution.task_done", { plan_id: planId, task_id: TaskIdSchema, diff_summary: DiffSummarySchema, exit_code: z.number().int() }),
  event("queen.execution.task_failed", { plan_id: planId, task_id: TaskIdSchema, reason: text() }),
  event("queen.execution.cancel", { plan_id: planId, task_id: TaskIdSchema }),
  event("vrask.budget_rejected", { hive_id: z.uuid(), parent_worker_id: z.uuid(), reason: z.enum(["max_depth", "max_nodes"]) }),
  event("mailbox.message", { hive_id: z.uuid(), message: MailboxMessageSchema }),
  event("queen.replan_started", {
    hive_id: text(),
    plan_id: planId,
    failed_task_id: TaskIdSchema.nullable(),
    reason: text(),
    replan_count: z.number().int().positive(),
  }),
  event("queen.replan_completed", {
    hive_id: text(),
    plan_id: planId,
    new_plan_hash: z.string().regex(/^[0-9a-f]{64}$/),
    replan_count: z.number().int().positive(),
  }),
  event("queen.escalation_needed", {
    hive_id: text(),
    plan_id: planId,
    failed_task_id: z.string(),
    replan_history: z.array(ReplanHistoryEntrySchema),
    last_reason: z.string().nullable(),
  }),
  event("queen.task.escalated", {
    hive_id: text(),
    plan_id: planId,
    task_id: TaskIdSchema,
    task_title: text(),
    attempts: z.number().int().positive(),
    last_review_ref: text(),
    review_markdown: z.string(),
    honey_spent_total: nonNegative(),
  }),
  event("queen.task.accepted", {
    hive_id: text(),
    plan_id: planId,
    task_id: TaskIdSchema,
    status: z.enum(["done", "done_with_warnings"]),
    combined_severity: SeveritySchema,
    attempt: z.number().int().positive(),
    reason: text(),
  }),
  event("queen.escalation.resolved", { hive_id: text(), plan_id: planId, task_id: TaskIdSchema, action: EscalationActionSchema }),
  event("queen.review.aggregated", { hive_id: text(), plan_id: text(), task_id: text(), run_id: text(), review: AggregatedReviewSchema }),
  event("drone.issue.found", {
    hive_id: text(),
    plan_id: text().optional(),
    task_id: text(),
    run_id: text(),
    drone_id: text(),
    issue: ReviewIssueSchema,
  }),
  event("drone.review.started", { hive_id: text(), plan_id: text().optional(), task_id: text(), run_id: text(), drone_id: text() }),
  event("drone.review.ready", {
    hive_id: text(),
    plan_id: text().optional(),
    task_id: text(),
    run_id: text(),
    drone_id: text(),
    issue_count: nonNegative(),
    severity_summary: SeveritySummarySchema,
  }),
  event("queen.honey.deducted", {
    user_id: z.uuid(),
    amount: z.number().int().positive(),
    balance: nonNegative(),
    role: text(),
    model: text(),
    plan_id: z.uuid().optional(),
    task_id: TaskIdSchema.optional(),
  }),
  event("hive.created", { hive_id: z.uuid(), name: text(), path: text(), parent_hive_id: z.uuid().optional() }),
  event("hive.archived", { hive_id: z.uuid() }),
  event("hive.cli_worker_added", { hive_id: z.uuid(), worker_id: z.uuid(), cli: text() }),
  event("hive.cli_worker_removed", { hive_id: z.uuid(), worker_id: z.uuid() }),
  event("hive.linked", { parent_id: z.uuid(), child_id: z.uuid(), relation: z.enum(["sub", "sandbox", "reference"]) }),
  event("hive.task_moved", { task_id: text(), from_hive_id: z.uuid(), to_hive_id: z.uuid() }),
  z.object({
    type: z.literal("queen.permission_request"),
    request_id: z.uuid(),
    tool_id: z.string().min(1).max(64),
    args: z.json(),
    hive_id: z.uuid(),
  }),
  z.object({ type: z.literal("queen.permission_auto_denied"), request_id: z.uuid(), reason: z.literal("timeout") }),
]);

export type PlannerEvent = z.infer<typeof PlannerEventSchema>;
export type PlannerEventType = PlannerEvent["type"];
export type PlannerEventOf<T extends PlannerEventType> = Extract<PlannerEvent, { type: T }>;
export type WorkerSpawnEvent = PlannerEventOf<"queen.execution.worker_spawn">;
export type WorkerCancelEvent = PlannerEventOf<"queen.execution.cancel">;
