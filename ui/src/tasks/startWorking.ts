// "Start working" on a task: resume the hive that owns it, or open the new-hive wizard
// seeded with a folder-safe name, the task and its room preset.
import { openHiveById } from "../hives-home/openHive";
import { openWizardForTask } from "../hives-home/wizard/wizardStore";
import { useOpenHivesStore, type OpenHive } from "../shell/hives/openHivesStore";
import { shellToast } from "../shell/toast/toastSink";
import type { Task } from "./schemas";
import { taskLinksApi, type StartAction } from "./taskLinksApi";

const NAME_MAX = 48;

function isAsciiAlnum(c: string): boolean {
  return (c >= "a" && c <= "z") || (c >= "A" && c <= "Z") || (c >= "0" && c <= "9");
}

/**
 * The hive name proposed for a task when the backend cannot be asked: ASCII letters (lower
 * case) and digits kept, every run of other characters one "-", no "-" at either end, at
 * most 48 characters. An empty result falls back to the task's id.
 */
export function localHiveName(title: string, taskId: string): string {
  let name = "";
  for (const c of title) {
    if (isAsciiAlnum(c)) name += c.toLowerCase();
    else if (name !== "" && !name.endsWith("-")) name += "-";
  }
  name = name.replace(/^-+|-+$/g, "").slice(0, NAME_MAX);
  if (name !== "") return name;
  return `task-${taskId.replace(/^task_/, "").slice(0, 8)}`;
}

/** What the page does without the backend: resume the task's hive when it is listed, else the wizard. */
export function localStartAction(task: Pick<Task, "id" | "title" | "hive_id" | "room_preset_id">, hives: readonly Pick<OpenHive, "id">[]): StartAction {
  if (task.hive_id !== null && hives.some((h) => h.id === task.hive_id)) return { kind: "resume", hiveId: task.hive_id };
  return { kind: "wizard", taskId: task.id, name: localHiveName(task.title, task.id), presetId: task.room_preset_id };
}

/** The button's text: it names the hive it would open. */
export function startButtonLabel(action: StartAction, hives: readonly Pick<OpenHive, "id" | "name">[]): string {
  if (action.kind !== "resume") return "Start working";
  const hive = hives.find((h) => h.id === action.hiveId);
  return hive ? `Open Hive: «${hive.name}»` : "Start working";
}

/** Asks the backend, falls back to the local decision, then resumes or opens the wizard. */
export async function startWorking(task: Task): Promise<StartAction> {
  const action = (await taskLinksApi.startWorking(task.id)) ?? localStartAction(task, useOpenHivesStore.getState().hives);
  if (action.kind === "resume") {
    const opened = await openHiveById(action.hiveId, { toast: shellToast });
    if (opened.status === "opened") {
      await taskLinksApi.link(action.hiveId, task.id);
      useOpenHivesStore.getState().setCurrentTaskId(action.hiveId, task.id);
    }
  } else {
    await openWizardForTask({ taskId: action.taskId, name: action.name, presetId: action.presetId });
  }
  return action;
}
