// What the planner thinks aloud and what its workers print, per hive, in arrival order.
import { createPerHiveStore } from "./perHive";

export interface ThoughtEntry {
  id: string;
  kind: "thought" | "output";
  text: string;
  task_id?: string;
  stream?: "stdout" | "stderr";
  /** ISO time of the local clock. */
  timestamp: string;
}

export type ThoughtInput = Omit<ThoughtEntry, "id" | "timestamp">;

export const THOUGHT_LOG_CAP = 5000;
const TRIM_BY = 500;

// Shared by every hive, so that ids stay unique across them.
let counter = 0;
function nextId(nowMs: number): string {
  counter += 1;
  return `tx_${nowMs.toString(36)}_${counter.toString(36)}`;
}

export const useThoughtLog = createPerHiveStore(
  (): { entries: ThoughtEntry[] } => ({ entries: [] }),
  ({ replace }) => {
    const append = (hiveId: string, fresh: readonly ThoughtInput[]) => {
      if (fresh.length === 0) return;
      const now = Date.now();
      const timestamp = new Date(now).toISOString();
      replace(hiveId, (s) => {
        const entries = [...s.entries, ...fresh.map((entry) => ({ ...entry, id: nextId(now), timestamp }))];
        return { entries: entries.length > THOUGHT_LOG_CAP ? entries.slice(Math.max(TRIM_BY, entries.length - THOUGHT_LOG_CAP)) : entries };
      });
    };
    return {
      appendDelta(hiveId: string, text: string) {
        append(hiveId, [{ kind: "thought", text }]);
      },
      appendOutput(hiveId: string, taskId: string, text: string, stream: "stdout" | "stderr") {
        append(hiveId, [{ kind: "output", text, task_id: taskId, stream }]);
      },
      /** Several entries in arrival order, in one change (a batch of planner events). */
      appendMany(hiveId: string, entries: readonly ThoughtInput[]) {
        append(hiveId, entries);
      },
    };
  },
);
