// The task and attachment records as the page reads them from the task commands, and
// what it checks before it sends a task or an attachment to the backend.
import { codePointText } from "./text";
import { z } from "./zodSetup";

export const TASK_STATUSES = ["backlog", "active", "review", "done"] as const;
export const TASK_PRIORITIES = ["low", "medium", "high", "critical"] as const;
export type TaskStatus = (typeof TASK_STATUSES)[number];
export type TaskPriority = (typeof TASK_PRIORITIES)[number];

export const TITLE_MAX = 200;
export const ATTACHMENT_FILENAME_MAX = 255;
export const ATTACHMENT_MIME_TYPE_MAX = 127;

// The backend counts a title in code points, so a title of emoji it stored must not be
// refused here for being twice as long in UTF-16.
const title = () => codePointText(1, TITLE_MAX);

export const AcceptanceCriterionSchema = z.object({ text: z.string().min(1), done: z.boolean().default(false) });
export type AcceptanceCriterion = z.infer<typeof AcceptanceCriterionSchema>;

/** An element of `tasks_list`; the answer of `tasks_create`, `tasks_update` and `tasks_reorder`. */
export const TaskSchema = z.object({
  id: z.string().min(1),
  hive_id: z.string().nullable().default(null),
  parent_task_id: z.string().nullable().default(null),
  title: title(),
  description: z.string().default(""),
  status: z.enum(TASK_STATUSES),
  priority: z.enum(TASK_PRIORITIES).default("medium"),
  position: z.number(),
  tags: z.array(z.string()).default([]),
  assigned_worker_id: z.string().nullable().default(null),
  required_capability: z.string().nullable().default(null),
  deps: z.array(z.string()).default([]),
  acceptance_criteria: z.array(AcceptanceCriterionSchema).default([]),
  created_at: z.int(),
  started_at: z.int().nullable().default(null),
  completed_at: z.int().nullable().default(null),
  room_preset_id: z.string().nullable().default(null),
});
export type Task = z.infer<typeof TaskSchema>;

/** Checked, and completed with its defaults, before `tasks_create`. */
export const CreateTaskInputSchema = z.object({
  id: z.string().min(1).optional(),
  hive_id: z.string().nullish(),
  parent_task_id: z.string().nullish(),
  title: title(),
  description: z.string().default(""),
  status: z.enum(TASK_STATUSES).default("backlog"),
  priority: z.enum(TASK_PRIORITIES).default("medium"),
  tags: z.array(z.string()).default([]),
  assigned_worker_id: z.string().nullish(),
  required_capability: z.string().nullish(),
  deps: z.array(z.string()).default([]),
  acceptance_criteria: z.array(AcceptanceCriterionSchema).default([]),
  room_preset_id: z.string().nullish(),
});
export type CreateTaskInput = z.infer<typeof CreateTaskInputSchema>;
/** What a caller may leave out: the members with defaults. */
export type CreateTaskDraft = z.input<typeof CreateTaskInputSchema>;

/** Checked before `tasks_update`; an absent member leaves the stored value alone. */
export const UpdateTaskInputSchema = z.object({
  id: z.string().min(1),
  title: title().optional(),
  description: z.string().optional(),
  status: z.enum(TASK_STATUSES).optional(),
  priority: z.enum(TASK_PRIORITIES).optional(),
  tags: z.array(z.string()).optional(),
  deps: z.array(z.string()).optional(),
  acceptance_criteria: z.array(AcceptanceCriterionSchema).optional(),
  assigned_worker_id: z.string().nullish(),
  required_capability: z.string().nullish(),
  room_preset_id: z.string().nullish(),
});
export type UpdateTaskInput = z.infer<typeof UpdateTaskInputSchema>;

/** Checked before `tasks_reorder`. */
export const ReorderTaskInputSchema = z.object({
  task_id: z.string().min(1),
  new_status: z.enum(TASK_STATUSES),
  new_position: z.number(),
});
export type ReorderTaskInput = z.infer<typeof ReorderTaskInputSchema>;

/** An element of `task_attachments_list`; the answer of `task_attachments_upload`. */
export const TaskAttachmentSchema = z.object({
  id: z.string().min(1),
  task_id: z.string().min(1),
  filename: z.string().min(1).max(ATTACHMENT_FILENAME_MAX),
  mime_type: z.string().min(1).max(ATTACHMENT_MIME_TYPE_MAX),
  size_bytes: z.int().min(0),
  local_path: z.string().nullable().default(null),
  minio_key: z.string().nullable().default(null),
  uploaded_at: z.int(),
});
export type TaskAttachment = z.infer<typeof TaskAttachmentSchema>;

/** Checked before `task_attachments_upload`. */
export const UploadTaskAttachmentInputSchema = z.object({
  task_id: z.string().min(1),
  filename: z.string().min(1).max(ATTACHMENT_FILENAME_MAX),
  mime_type: z.string().min(1).max(ATTACHMENT_MIME_TYPE_MAX),
  // Base64 of an empty file is empty too; name the cause the user can act on.
  data_base64: z.string().min(1, { message: "the file is empty" }),
});
export type UploadTaskAttachmentInput = z.infer<typeof UploadTaskAttachmentInputSchema>;

/** The answer of `task_start_working`: resume a hive, or open the wizard seeded for the task. */
export const StartWorkingActionSchema = z.discriminatedUnion("kind", [
  z.object({ kind: z.literal("resume_hive"), hive_id: z.string().min(1) }),
  z.object({
    kind: z.literal("open_wizard_seeded"),
    preset_id: z.string().nullable(),
    name: z.string(),
    task_id: z.string().min(1),
  }),
]);
