// What the page checks before it sends a task or an attachment to the backend.
// The task and attachment records it receives are read by the task board's own schemas.
import { AcceptanceCriterionSchema, TASK_PRIORITIES, TASK_STATUSES } from "../tasks/schemas";
import { z } from "./zodSetup";

export const ATTACHMENT_FILENAME_MAX = 255;
export const ATTACHMENT_MIME_TYPE_MAX = 127;

/** Checked, and completed with its defaults, before `tasks_create`. */
export const CreateTaskInputSchema = z.object({
  id: z.string().min(1).optional(),
  hive_id: z.string().nullish(),
  parent_task_id: z.string().nullish(),
  title: z.string().min(1).max(200),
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
  title: z.string().min(1).max(200).optional(),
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

/** Checked before `task_attachments_upload`. */
export const UploadTaskAttachmentInputSchema = z.object({
  task_id: z.string().min(1),
  filename: z.string().min(1).max(ATTACHMENT_FILENAME_MAX),
  mime_type: z.string().min(1).max(ATTACHMENT_MIME_TYPE_MAX),
  data_base64: z.string().min(1),
});
export type UploadTaskAttachmentInput = z.infer<typeof UploadTaskAttachmentInputSchema>;
