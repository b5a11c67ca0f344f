// The task records under the names this area uses; the schemas themselves are kept once,
// in the contracts module, beside the other records the backend sends.
export {
  AcceptanceCriterionSchema, TASK_PRIORITIES, TASK_STATUSES, TITLE_MAX, TaskSchema,
  type AcceptanceCriterion, type CreateTaskDraft, type Task, type TaskPriority, type TaskStatus,
  type UpdateTaskInput,
} from "../contracts/tasks";
