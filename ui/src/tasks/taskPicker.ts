// Which tasks the link picker lists for a query, and what picking one does.
import fuzzysort from "fuzzysort";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { shellToast } from "../shell/toast/toastSink";
import type { Task } from "./schemas";
import { taskLinksApi } from "./taskLinksApi";
import { COLUMNS, columnOf } from "./taskTexts";

export const PICKER_LIMIT = 50;
// The palette's matcher ranks matches from 0 to 1, so every match clears this floor.
const SCORE_FLOOR = -10000;

export function pickerResults(tasks: readonly Task[], query: string): Task[] {
  const q = query.trim();
  if (q === "") return tasks.slice(0, PICKER_LIMIT);
  return fuzzysort.go(q, tasks as Task[], { key: "title", limit: PICKER_LIMIT, threshold: SCORE_FLOOR }).map((r) => r.obj);
}

export function pickerRowDetail(task: Pick<Task, "status" | "hive_id">): string {
  const status = COLUMNS.find((c) => c.status === columnOf(task))!.title;
  return `${status}${task.hive_id === null ? " · unlinked" : " · linked to a Hive"}`;
}

/** Focuses the current hive on the task; the task's own hive stays as it is. */
export async function linkTaskToCurrentHive(taskId: string): Promise<boolean> {
  const hives = useOpenHivesStore.getState();
  const hiveId = hives.currentHiveId;
  if (hiveId === null || !hives.hives.some((h) => h.id === hiveId)) {
    shellToast({ title: "No active Hive", description: "Open a Hive before linking a task.", variant: "warning" });
    return false;
  }
  hives.setCurrentTaskId(hiveId, taskId);
  await taskLinksApi.link(hiveId, taskId);
  return true;
}
