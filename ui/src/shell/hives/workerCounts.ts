// How many worker terminals each hive has open. The worker terminal registry of the
// terminals area reports its counts here; the tabs, the close check and the status
// bar read them.
import { create } from "zustand";

export const useWorkerCounts = create<{ counts: Record<string, number>; setCount(hiveId: string, count: number): void }>()(
  (set) => ({
    counts: {},
    setCount: (hiveId, count) => set((s) => ({ counts: { ...s.counts, [hiveId]: count } })),
  }),
);

export function workerCountOf(hiveId: string): number {
  return useWorkerCounts.getState().counts[hiveId] ?? 0;
}

export function workersLabel(count: number): string {
  return `${count} ${count === 1 ? "worker" : "workers"}`;
}
