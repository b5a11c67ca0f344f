// Which socket and which plan-stream opener belong to which hive, so that the worker run
// controller can report on a hive's socket and a submitted plan's stream can be opened.
import type { WorkerMessage } from "../contracts/planner";
import type { QueenSocket } from "./queenSocket";

const sockets = new Map<string, QueenSocket>();
const planStreamOpeners = new Map<string, (planId: string) => void>();

export const hiveSockets = {
  register(hiveId: string, socket: QueenSocket): void {
    sockets.set(hiveId, socket);
  },
  /** Removes the entry only while it still holds this very socket. */
  unregister(hiveId: string, socket: QueenSocket): void {
    if (sockets.get(hiveId) === socket) sockets.delete(hiveId);
  },
  get: (hiveId: string): QueenSocket | undefined => sockets.get(hiveId),
};

/** False when the hive has no socket or its socket is not open. */
export function sendToHive(hiveId: string, message: WorkerMessage): boolean {
  return sockets.get(hiveId)?.send(message) ?? false;
}

export function setPlanStreamOpener(hiveId: string, opener: ((planId: string) => void) | null): void {
  if (opener) planStreamOpeners.set(hiveId, opener);
  else planStreamOpeners.delete(hiveId);
}

export function openPlanStream(hiveId: string, planId: string): void {
  planStreamOpeners.get(hiveId)?.(planId);
}
