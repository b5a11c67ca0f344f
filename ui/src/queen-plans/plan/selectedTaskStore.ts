// Which task of the plan view is selected (its detail panel is open while one is).
import { create } from "zustand";

export interface SelectedTaskState {
  selectedTaskId: string | null;
  select(taskId: string): void;
  clear(): void;
}

export const useSelectedTaskStore = create<SelectedTaskState>()((set) => ({
  selectedTaskId: null,
  select: (selectedTaskId) => set({ selectedTaskId }),
  clear: () => set({ selectedTaskId: null }),
}));
