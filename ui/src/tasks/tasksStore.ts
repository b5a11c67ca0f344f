// Every task the window has loaded, changed optimistically and put back when a command fails.
import { create } from "zustand";
import { appBus } from "../shell/appBus";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { positionAtEnd, positionForInsert } from "./positionMath";
import type { Task, TaskPriority, TaskStatus, UpdateTaskInput } from "./schemas";
import { tasksApi } from "./tasksApi";
import { errorText } from "../contracts/errorText";
import { DEFAULT_FILTERS, type TaskFilters } from "./taskTexts";

export const INBOX_KEY = "__inbox__";
export const hiveKey = (hiveId: string | null) => hiveId ?? INBOX_KEY;

function newTaskId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return `task_${crypto.randomUUID()}`;
  return `task_${Math.random().toString(36).slice(2)}_${Date.now()}`;
}

/** The cards of one hive's column, in board order. */
export function columnTasks(tasks: Task[], hiveId: string | null, status: TaskStatus, without?: string): Task[] {
  return tasks
    .filter((t) => t.hive_id === hiveId && t.status === status && t.id !== without)
    .sort((a, b) => a.position - b.position);
}

const UPDATABLE = ["title", "description", "priority", "status", "tags", "assigned_worker_id", "required_capability", "deps", "acceptance_criteria"] as const;

export interface TasksState {
  tasks: Task[];
  loadedForHive: Record<string, boolean>;
  filtersByHive: Record<string, TaskFilters>;
  loadingError: string | null;
  loadFor(hiveId: string | null): Promise<void>;
  quickAdd(input: { hiveId: string | null; title: string; status: TaskStatus; priority: TaskPriority }): Promise<Task>;
  remove(id: string): Promise<void>;
  update(input: UpdateTaskInput): Promise<void>;
  applyDrop(drop: { hiveId: string | null; taskId: string; targetStatus: TaskStatus; insertIndex: number }): Promise<void>;
  setFilters(hiveId: string | null, filters: Partial<TaskFilters>): void;
  clearFilters(hiveId: string | null): void;
  filtersFor(hiveId: string | null): TaskFilters;
}

export const useTasksStore = create<TasksState>()((set, get) => {
  const replace = (id: string, next: Task | null) =>
    set((s) => ({ tasks: next === null ? s.tasks : s.tasks.map((t) => (t.id === id ? next : t)) }));

  return {
    tasks: [],
    loadedForHive: {},
    filtersByHive: {},
    loadingError: null,

    async loadFor(hiveId) {
      try {
        const loaded = await tasksApi.list(hiveId);
        set((s) => ({
          tasks: hiveId === null ? loaded : [...s.tasks.filter((t) => t.hive_id !== hiveId), ...loaded],
          loadedForHive: { ...s.loadedForHive, [hiveKey(hiveId)]: true },
          loadingError: null,
        }));
      } catch (failure) {
        set({ loadingError: errorText(failure) });
      }
    },

    async quickAdd({ hiveId, title, status, priority }) {
      const position = positionAtEnd(columnTasks(get().tasks, hiveId, status));
      const id = newTaskId();
      const local: Task = {
        id, hive_id: hiveId, parent_task_id: null, title, description: "", status, priority, position, tags: [],
        assigned_worker_id: null, required_capability: null, deps: [], acceptance_criteria: [],
        created_at: Math.floor(Date.now() / 1000), started_at: null, completed_at: null, room_preset_id: null,
      };
      set((s) => ({ tasks: [...s.tasks, local] }));
      try {
        const created = await tasksApi.create({
          id, hive_id: hiveId, title, description: "", status, priority, tags: [], deps: [], acceptance_criteria: [],
        });
        replace(id, created);
        return created ?? local;
      } catch (failure) {
        set((s) => ({ tasks: s.tasks.filter((t) => t.id !== id) }));
        throw failure;
      }
    },

    async remove(id) {
      const before = get().tasks;
      set({ tasks: before.filter((t) => t.id !== id) });
      try {
        await tasksApi.remove(id);
      } catch (failure) {
        set({ tasks: before });
        throw failure;
      }
      const hives = useOpenHivesStore.getState();
      const focused = hives.hives.filter((h) => h.currentTaskId === id).map((h) => h.id);
      for (const hiveId of focused) hives.setCurrentTaskId(hiveId, null);
      if (focused.length > 0) {
        appBus.emit("task.linked-deleted", { taskId: id, hiveIds: focused });
      }
    },

    async update(input) {
      const previous = get().tasks.find((t) => t.id === input.id);
      if (!previous) return;
      const changed: Task = { ...previous };
      for (const key of UPDATABLE) if (input[key] !== undefined) (changed as Record<string, unknown>)[key] = input[key];
      replace(input.id, changed);
      try {
        replace(input.id, await tasksApi.update(input));
      } catch (failure) {
        replace(input.id, previous);
        throw failure;
      }
    },

    async applyDrop({ hiveId, taskId, targetStatus, insertIndex }) {
      const before = get().tasks;
      const column = columnTasks(before, hiveId, targetStatus, taskId);
      const { position, renumbered } = positionForInsert(column, insertIndex);
      const newPositions = new Map((renumbered ?? []).map((c) => [c.id, c.position]));
      set({
        tasks: before.map((t) =>
          t.id === taskId
            ? { ...t, status: targetStatus, position }
            : newPositions.has(t.id)
              ? { ...t, position: newPositions.get(t.id)! }
              : t,
        ),
      });
      try {
        if (renumbered) await Promise.all(renumbered.map((c) => tasksApi.move(c.id, targetStatus, c.position)));
        await tasksApi.move(taskId, targetStatus, position);
      } catch (failure) {
        set({ tasks: before });
        throw failure;
      }
    },

    setFilters(hiveId, filters) {
      const key = hiveKey(hiveId);
      set((s) => ({ filtersByHive: { ...s.filtersByHive, [key]: { ...(s.filtersByHive[key] ?? DEFAULT_FILTERS), ...filters } } }));
    },
    clearFilters(hiveId) {
      set((s) => ({ filtersByHive: { ...s.filtersByHive, [hiveKey(hiveId)]: DEFAULT_FILTERS } }));
    },
    filtersFor(hiveId) {
      return get().filtersByHive[hiveKey(hiveId)] ?? DEFAULT_FILTERS;
    },
  };
});
