// The task commands as the board calls them: inputs checked (and completed) before they
// are sent, answers checked, failures logged and passed on.
import { invoke, isDesktop } from "../contracts/bridge";
import { readList } from "../contracts/listReading";
import {
  CreateTaskInputSchema, ReorderTaskInputSchema, TaskSchema, UpdateTaskInputSchema,
  type CreateTaskDraft, type Task, type TaskStatus, type UpdateTaskInput,
} from "../contracts/tasks";
import { checkInput } from "./checkedInput";

// The arguments are built inside the try, so an input refused before sending is logged
// and passed on exactly like a failed command.
async function run<T>(command: string, args: () => Record<string, unknown>, read: (value: unknown) => T): Promise<T> {
  try {
    return read(await invoke(command, args()));
  } catch (error) {
    console.error(`[tasks] ${command} failed`, error);
    throw error;
  }
}

const readTask = (value: unknown) => TaskSchema.parse(value);

export const tasksApi = {
  async list(hiveId: string | null): Promise<Task[]> {
    if (!isDesktop()) return [];
    return run("tasks_list", () => ({ hiveId }), (value) => readList(TaskSchema, value, { area: "tasks", command: "tasks_list" }));
  },
  async create(draft: CreateTaskDraft): Promise<Task | null> {
    if (!isDesktop()) return null;
    const input = () => ({ input: checkInput("tasks_create", "New task", CreateTaskInputSchema, draft) });
    return run("tasks_create", input, readTask);
  },
  async update(change: UpdateTaskInput): Promise<Task | null> {
    if (!isDesktop()) return null;
    const input = () => ({ input: checkInput("tasks_update", "Task change", UpdateTaskInputSchema, change) });
    return run("tasks_update", input, readTask);
  },
  async remove(id: string): Promise<void> {
    if (!isDesktop()) return;
    await run("tasks_delete", () => ({ id }), () => undefined);
  },
  async move(taskId: string, newStatus: TaskStatus, newPosition: number): Promise<Task | null> {
    if (!isDesktop()) return null;
    const move = { task_id: taskId, new_status: newStatus, new_position: newPosition };
    return run("tasks_reorder", () => ({ input: checkInput("tasks_reorder", "Move", ReorderTaskInputSchema, move) }), readTask);
  },
};
