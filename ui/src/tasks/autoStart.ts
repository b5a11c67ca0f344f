// When a hive opens with a task in focus that still sits in the backlog, work on it has started.
import { useEffect } from "react";
import { appBus } from "../shell/appBus";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { useTasksStore } from "./tasksStore";

export async function startFocusedTask(hiveId: string): Promise<void> {
  const taskId = useOpenHivesStore.getState().hives.find((h) => h.id === hiveId)?.currentTaskId;
  if (!taskId) return;
  const tasks = useTasksStore.getState();
  if (!tasks.tasks.some((t) => t.id === taskId)) await tasks.loadFor(hiveId);
  const task = useTasksStore.getState().tasks.find((t) => t.id === taskId);
  if (task?.status !== "backlog") return;
  try {
    await useTasksStore.getState().update({ id: taskId, status: "active" });
  } catch (error) {
    console.error("[tasks] auto-transition backlog→active failed", error);
  }
}

export function useFocusedTaskAutoStart(): void {
  useEffect(() => appBus.on("hive.opened", ({ hiveId }) => void startFocusedTask(hiveId)), []);
}
