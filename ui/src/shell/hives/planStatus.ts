// The state of each hive's current plan, as the planner reports it; the hive tab shows
// it as a coloured dot.
import { create } from "zustand";

export type PlanVariant = "working" | "done" | "attention" | "failed" | "idle";

export const usePlanStatusStore = create<{ byHive: Record<string, string | null> }>()(() => ({ byHive: {} }));

export function planVariant(status: string | null | undefined): PlanVariant {
  switch (status) {
    case "planning":
    case "validating":
    case "running":
      return "working";
    case "succeeded":
      return "done";
    case "ready":
    case "awaiting_clarifications":
      return "attention";
    case "failed":
      return "failed";
    default:
      return "idle";
  }
}
