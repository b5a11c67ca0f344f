// What each planner task's worker terminal has printed since its instruction, and how
// the run stands, for the worker output view.
import { create } from "zustand";

export interface WorkerOutput {
  taskId: string;
  workerId: string;
  ptyId: string;
  hiveId: string;
  buffer: string;
  status: "running" | "done" | "failed";
  startedAt: number;
}

export const OUTPUT_TRIM_AT = 131_072;
export const OUTPUT_KEEP = 65_536;

/** Keeps the last 65,536 characters once a buffer grows past 131,072. */
export function trimmedBuffer(buffer: string): string {
  return buffer.length > OUTPUT_TRIM_AT ? buffer.slice(-OUTPUT_KEEP) : buffer;
}

export interface WorkerOutputState {
  outputs: Record<string, WorkerOutput>;
  initWorker(entry: { taskId: string; workerId: string; ptyId: string; hiveId: string }): void;
  appendOutput(taskId: string, text: string): void;
  setStatus(taskId: string, status: WorkerOutput["status"]): void;
  clearHive(hiveId: string): void;
}

export const useWorkerOutputStore = create<WorkerOutputState>()((set) => ({
  outputs: {},
  initWorker: (entry) =>
    set((s) => ({ outputs: { ...s.outputs, [entry.taskId]: { ...entry, buffer: "", status: "running", startedAt: Date.now() } } })),
  appendOutput: (taskId, text) =>
    set((s) => {
      const found = s.outputs[taskId];
      return found ? { outputs: { ...s.outputs, [taskId]: { ...found, buffer: trimmedBuffer(found.buffer + text) } } } : s;
    }),
  setStatus: (taskId, status) =>
    set((s) => {
      const found = s.outputs[taskId];
      return found ? { outputs: { ...s.outputs, [taskId]: { ...found, status } } } : s;
    }),
  clearHive: (hiveId) =>
    set((s) => ({ outputs: Object.fromEntries(Object.entries(s.outputs).filter(([, o]) => o.hiveId !== hiveId)) })),
}));
