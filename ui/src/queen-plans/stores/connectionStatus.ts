// How the current hive's planner socket and plan stream are doing.
import { create } from "zustand";

export type SocketStatus = "idle" | "connecting" | "connected" | "disconnected" | "reconnecting" | "unauthorized" | "blocked";
export type StreamStatus = "idle" | "connected" | "disconnected";

export const useConnectionStatus = create<{ wsStatus: SocketStatus; sseStatus: StreamStatus }>()(() => ({
  wsStatus: "idle",
  sseStatus: "idle",
}));
