// The planner's requests to use a tool, waiting for the user's answer, in arrival order.
import { create } from "zustand";

/** What a request comes to when nobody answered it in time. */
export const AUTO_DENIED_TEXT = "Auto-denied: timeout";

export interface PermissionRequest {
  request_id: string;
  tool_id: string;
  args: unknown;
  hive_id: string;
}

export interface PermissionQueueState {
  queue: { request: PermissionRequest }[];
  enqueue(request: PermissionRequest): void;
  dequeue(): void;
  removeById(requestId: string): void;
  reset(): void;
}

export const usePermissionQueue = create<PermissionQueueState>()((set) => ({
  queue: [],
  enqueue: (request) =>
    set((s) => (s.queue.some((q) => q.request.request_id === request.request_id) ? s : { queue: [...s.queue, { request }] })),
  dequeue: () => set((s) => ({ queue: s.queue.slice(1) })),
  removeById: (requestId) => set((s) => ({ queue: s.queue.filter((q) => q.request.request_id !== requestId) })),
  reset: () => set({ queue: [] }),
}));
