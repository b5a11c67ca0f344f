// The task record as the page accepts it from the task commands.
import { z } from "../contracts/zodSetup";

export const TASK_STATUSES = ["backlog", "active", "review", "done"] as const;
export const TASK_PRIORITIES = ["low", "medium", "high", "critical"] as const;
export type TaskStatus = (typeof TASK_STATUSES)[number];
export type TaskPriority = (typeof TASK_PRIORITIES)[number];

export const AcceptanceCriterionSchema = z.object({ text: z.string().min(1), done: z.boolean().default(false) });

export const TaskSchema = z.object({
  id: z.string().min(1),
  hive_id: z.string().nullable().default(null),
  parent_task_id: z.string().nullable().default(null),
  title: z.string().min(1).max(200),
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

export interface TaskListReading {
  tasks: Task[];
  rejected: { index: number; id: unknown; error: z.ZodError }[];
}

/**
 * Reads a `tasks_list` answer element by element, so that one stored task the schema
 * refuses leaves the rest of the board visible. Throws only for an answer that is not a list.
 */
export function readTaskList(value: unknown): TaskListReading {
  if (!Array.isArray(value)) throw new Error("tasks_list: expected an array");
  const reading: TaskListReading = { tasks: [], rejected: [] };
  value.forEach((element, index) => {
    const parsed = TaskSchema.safeParse(element);
    if (parsed.success) reading.tasks.push(parsed.data);
    else reading.rejected.push({ index, id: (element as { id?: unknown } | null)?.id, error: parsed.error });
  });
  return reading;
}

export interface UpdateTaskInput {
  id: string;
  title?: string;
  description?: string;
  priority?: TaskPriority;
  status?: TaskStatus;
  tags?: string[];
  assigned_worker_id?: string;
  required_capability?: string;
  deps?: string[];
  acceptance_criteria?: { text: string; done: boolean }[];
}
