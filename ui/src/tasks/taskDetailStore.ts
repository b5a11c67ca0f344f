// Which task the detail drawer shows, and how wide the drawer is.
import { create } from "zustand";

export const DRAWER_WIDTH = { initial: 480, min: 360, max: 720, step: 40 } as const;

export const clampDrawerWidth = (w: number) => Math.min(DRAWER_WIDTH.max, Math.max(DRAWER_WIDTH.min, w));

export interface TaskDetailState {
  taskId: string | null;
  width: number;
  open(taskId: string): void;
  close(): void;
  resize(delta: number): void;
}

export const useTaskDetailStore = create<TaskDetailState>()((set) => ({
  taskId: null,
  width: DRAWER_WIDTH.initial,
  open: (taskId) => set({ taskId }),
  close: () => set({ taskId: null }),
  resize: (delta) => set((s) => ({ width: clampDrawerWidth(s.width + delta) })),
}));
