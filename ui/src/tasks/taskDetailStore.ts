// Which task the detail drawer shows, how wide the drawer is and how the last save went.
import { create } from "zustand";

export const DRAWER_WIDTH = { initial: 480, min: 360, max: 720, step: 40 } as const;

export const clampDrawerWidth = (w: number) => Math.min(DRAWER_WIDTH.max, Math.max(DRAWER_WIDTH.min, w));

export type SaveState = "idle" | "saving" | "saved" | "error";

export interface TaskDetailState {
  openTaskId: string | null;
  lastOpenedTaskId: string | null;
  width: number;
  saveState: SaveState;
  saveError: string | null;
  open(taskId: string): void;
  close(): void;
  toggleLast(): void;
  resize(delta: number): void;
  setWidth(width: number): void;
  setSaveState(state: SaveState, error?: string | null): void;
}

export const useTaskDetailStore = create<TaskDetailState>()((set, get) => ({
  openTaskId: null,
  lastOpenedTaskId: null,
  width: DRAWER_WIDTH.initial,
  saveState: "idle",
  saveError: null,
  open: (taskId) => set({ openTaskId: taskId, lastOpenedTaskId: taskId, saveState: "idle", saveError: null }),
  close: () => set({ openTaskId: null }),
  toggleLast: () => {
    const { openTaskId, lastOpenedTaskId } = get();
    if (openTaskId !== null) set({ openTaskId: null });
    else if (lastOpenedTaskId !== null) get().open(lastOpenedTaskId);
  },
  resize: (delta) => set((s) => ({ width: clampDrawerWidth(s.width + delta) })),
  setWidth: (width) => set({ width: clampDrawerWidth(width) }),
  // The error text only means something while the save has failed.
  setSaveState: (state, error = null) => set({ saveState: state, saveError: state === "error" ? error : null }),
}));
