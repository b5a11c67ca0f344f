// The task commands as the board calls them: answers checked, failures logged and passed on.
import { invoke, isDesktop } from "../contracts/bridge";
import { TaskSchema, readTaskList, type Task, type TaskStatus, type UpdateTaskInput } from "./schemas";

async function run<T>(command: string, args: Record<string, unknown>, read: (value: unknown) => T): Promise<T> {
  try {
    return read(await invoke(command, args));
  } catch (error) {
    console.error(`[tasks] ${command} failed`, error);
    throw error;
  }
}

const readTask = (value: unknown) => TaskSchema.parse(value);

export const tasksApi = {
  async list(hiveId: string | null): Promise<Task[]> {
    if (!isDesktop()) return [];
    return run("tasks_list", { hiveId }, (value) => {
      const reading = readTaskList(value);
      for (const bad of reading.rejected) {
        console.error(`[tasks] tasks_list element ${bad.index} (id ${JSON.stringify(bad.id)}) left out:`, bad.error);
      }
      return reading.tasks;
    });
  },
  async create(input: Record<string, unknown>): Promise<Task | null> {
    if (!isDesktop()) return null;
    return run("tasks_create", { input }, readTask);
  },
  async update(input: UpdateTaskInput): Promise<Task | null> {
    if (!isDesktop()) return null;
    return run("tasks_update", { input }, readTask);
  },
  async remove(id: string): Promise<void> {
    if (!isDesktop()) return;
    await run("tasks_delete", { id }, () => undefined);
  },
  async move(taskId: string, newStatus: TaskStatus, newPosition: number): Promise<Task | null> {
    if (!isDesktop()) return null;
    return run("tasks_reorder", { input: { task_id: taskId, new_status: newStatus, new_position: newPosition } }, readTask);
  },
};
