// Records and store resets shared by this area's tests.
import { useOpenHivesStore, type OpenHive } from "../shell/hives/openHivesStore";
import { useTaskAttachmentsStore } from "./attachmentsStore";
import type { Task } from "./schemas";
import { DRAWER_WIDTH, useTaskDetailStore } from "./taskDetailStore";
import { useTasksStore } from "./tasksStore";

export function makeTask(id: string, extra: Partial<Task> = {}): Task {
  return {
    id, hive_id: "h1", parent_task_id: null, title: `Task ${id}`, description: "", status: "backlog", priority: "medium",
    position: 1024, tags: [], assigned_worker_id: null, required_capability: null, deps: [], acceptance_criteria: [],
    created_at: 1, started_at: null, completed_at: null, room_preset_id: null, ...extra,
  };
}

export function makeHive(id: string, extra: Partial<OpenHive> = {}): OpenHive {
  return { id, name: id, path: `/p/${id}`, color: "jade", createdAt: 0, updatedAt: 0, layoutJson: null, cwd: null, shell: null, currentRoomPreset: null, currentTaskId: null, ...extra };
}

export function resetTaskStores(tasks: Task[] = [], hives: OpenHive[] = [], currentHiveId: string | null = null): void {
  useTasksStore.setState({ tasks, loadedForHive: {}, filtersByHive: {}, loadingError: null });
  useOpenHivesStore.setState({ hives, currentHiveId, homeView: false, loaded: true });
  useTaskDetailStore.setState({ openTaskId: null, lastOpenedTaskId: null, width: DRAWER_WIDTH.initial, saveState: "idle", saveError: null });
  useTaskAttachmentsStore.setState({ byTask: {}, loadedFor: {}, loadingError: null });
}
