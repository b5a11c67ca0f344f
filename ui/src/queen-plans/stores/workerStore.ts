// The planner's workers of each hive as they are spawned, talk, print and finish.
import type { MailboxMessage } from "../../contracts/planner";
import { createPerHiveStore } from "./perHive";

export type WorkerStatus = "spawning" | "running" | "done" | "error" | "cancelled";

export interface TranscriptEntry {
  text: string;
  stream: "stdout" | "stderr";
  atMs: number;
}

export interface WorkerMessageEntry {
  id: string;
  fromWorkerId: string;
  toWorkerId: string | null;
  text: string;
  createdAtMs: number;
}

export interface WorkerRecord {
  workerId: string;
  taskId: string;
  cli: string;
  model: string;
  status: WorkerStatus;
  lastAction: string;
  lastActionAtMs: number;
  honey: number;
  parentWorkerId: string | null;
  depth: number;
  transcript: TranscriptEntry[];
  messages: WorkerMessageEntry[];
}

export interface WorkerSlice {
  workers: Record<string, WorkerRecord>;
  taskIndex: Record<string, string>;
}

export interface WorkerSpawn {
  workerId: string;
  taskId: string;
  cli: string;
  model: string;
  status: string;
  parentWorkerId?: string;
  depth?: number;
}

export const TRANSCRIPT_CAP = 500;

export interface WorkerOutput {
  taskId: string;
  chunk: string;
  stream?: "stdout" | "stderr";
  atMs?: number;
}
export const MESSAGES_CAP = 50;

const STATUS_OF_ASSIGNMENT: Record<string, WorkerStatus> = {
  pending: "spawning",
  spawning: "spawning",
  running: "running",
  succeeded: "done",
  failed: "error",
  timeout: "error",
  killed: "cancelled",
};

/** The last line of the chunk that is not blank, trimmed; null when every line is blank. */
export function lastNonBlankLine(chunk: string): string | null {
  const lines = chunk.split(/\r\n|\r|\n/);
  for (let i = lines.length - 1; i >= 0; i--) {
    const line = lines[i]!.trim();
    if (line !== "") return line;
  }
  return null;
}

export const useWorkerStore = createPerHiveStore(
  (): WorkerSlice => ({ workers: {}, taskIndex: {} }),
  ({ change, read }) => {
    const setStatusOfTask = (hiveId: string, taskId: string, status: WorkerStatus) =>
      change(hiveId, (s) => {
        const worker = s.workers[s.taskIndex[taskId] ?? ""];
        if (worker) worker.status = status;
      });
    return {
      onSpawn(hiveId: string, spawn: WorkerSpawn) {
        change(hiveId, (s) => {
          const earlier = s.workers[spawn.workerId];
          s.workers[spawn.workerId] = {
            workerId: spawn.workerId,
            taskId: spawn.taskId,
            cli: spawn.cli,
            model: spawn.model,
            status: STATUS_OF_ASSIGNMENT[spawn.status] ?? "spawning",
            lastAction: earlier?.lastAction ?? "",
            lastActionAtMs: earlier?.lastActionAtMs ?? 0,
            honey: earlier?.honey ?? 0,
            parentWorkerId: spawn.parentWorkerId ?? earlier?.parentWorkerId ?? null,
            depth: spawn.depth ?? earlier?.depth ?? 0,
            transcript: earlier?.transcript ?? [],
            messages: earlier?.messages ?? [],
          };
          s.taskIndex[spawn.taskId] = spawn.workerId;
        });
      },
      onOutput(hiveId: string, output: WorkerOutput) {
        this.onOutputs(hiveId, [output]);
      },
      /** Several outputs in arrival order, in one change (a batch of planner events). */
      onOutputs(hiveId: string, outputs: readonly WorkerOutput[]) {
        if (outputs.length === 0) return;
        const now = performance.now();
        change(hiveId, (s) => {
          for (const output of outputs) {
            const worker = s.workers[s.taskIndex[output.taskId] ?? ""];
            if (!worker) continue;
            const atMs = output.atMs ?? now;
            const line = lastNonBlankLine(output.chunk);
            if (line !== null) {
              worker.lastAction = line;
              worker.lastActionAtMs = atMs;
            }
            worker.transcript.push({ text: output.chunk.trimEnd(), stream: output.stream ?? "stdout", atMs });
            if (worker.transcript.length > TRANSCRIPT_CAP) worker.transcript.splice(0, worker.transcript.length - TRANSCRIPT_CAP);
            if (worker.status === "spawning") worker.status = "running";
          }
        });
      },
      onDone: (hiveId: string, taskId: string) => setStatusOfTask(hiveId, taskId, "done"),
      onFailed: (hiveId: string, taskId: string) => setStatusOfTask(hiveId, taskId, "error"),
      onCancel: (hiveId: string, taskId: string) => setStatusOfTask(hiveId, taskId, "cancelled"),
      onHoney(hiveId: string, { taskId, amount }: { taskId: string; amount: number }) {
        change(hiveId, (s) => {
          const worker = s.workers[s.taskIndex[taskId] ?? ""];
          if (worker) worker.honey += amount;
        });
      },
      onMailboxMessage(hiveId: string, { message }: { message: MailboxMessage }) {
        change(hiveId, (s) => {
          const entry: WorkerMessageEntry = {
            id: message.id,
            fromWorkerId: message.from_worker_id,
            toWorkerId: message.to_worker_id,
            text: message.content,
            createdAtMs: Date.parse(message.created_at),
          };
          const holders = [message.from_worker_id, message.to_worker_id].filter((id): id is string => id !== null);
          for (const id of new Set(holders)) {
            const worker = s.workers[id];
            if (!worker || worker.messages.some((m) => m.id === message.id)) continue;
            worker.messages.push(entry);
            if (worker.messages.length > MESSAGES_CAP) worker.messages.splice(0, worker.messages.length - MESSAGES_CAP);
          }
        });
      },
      topLevel: (hiveId: string): WorkerRecord[] => Object.values(read(hiveId).workers).filter((w) => w.parentWorkerId === null),
      childrenOf: (hiveId: string, workerId: string): WorkerRecord[] =>
        Object.values(read(hiveId).workers).filter((w) => w.parentWorkerId === workerId),
    };
  },
);
