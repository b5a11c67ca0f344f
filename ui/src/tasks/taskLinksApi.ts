// The link and start-of-work commands as the drawer, the picker and the palette call them.
// None of them fails to its caller: a failure is logged and answered with the value that
// lets the interface carry on (the local decision, or the change already made locally).
import { invoke, isDesktop } from "../contracts/bridge";
import { StartWorkingActionSchema } from "../contracts/tasks";

export type StartAction =
  | { kind: "resume"; hiveId: string }
  | { kind: "wizard"; taskId: string; name: string; presetId: string | null };

/** The backend's answer as the page acts on it; throws for an answer of another shape. */
export function readStartAction(value: unknown): StartAction {
  const action = StartWorkingActionSchema.parse(value);
  return action.kind === "resume_hive"
    ? { kind: "resume", hiveId: action.hive_id }
    : { kind: "wizard", taskId: action.task_id, name: action.name, presetId: action.preset_id };
}

async function logged<T>(command: string, args: Record<string, unknown>, read: (value: unknown) => T, onFailure: T): Promise<T> {
  try {
    return read(await invoke(command, args));
  } catch (error) {
    console.error(`[tasks] ${command} failed`, error);
    return onFailure;
  }
}

export const taskLinksApi = {
  /** Null when the backend cannot answer, so that the caller falls back to its own decision. */
  async startWorking(taskId: string): Promise<StartAction | null> {
    if (!isDesktop()) return null;
    return logged("task_start_working", { taskId }, readStartAction, null);
  },
  async link(hiveId: string, taskId: string): Promise<unknown> {
    if (!isDesktop()) return taskId;
    return logged("hive_link_task", { hiveId, taskId }, (v) => v, null);
  },
  async unlink(hiveId: string): Promise<boolean> {
    if (!isDesktop()) return true;
    return logged("hive_unlink_task", { hiveId }, () => true, false);
  },
  async setPrimaryHive(taskId: string, hiveId: string): Promise<boolean> {
    if (!isDesktop()) return true;
    return logged("task_set_primary_hive", { taskId, hiveId }, () => true, false);
  },
};
