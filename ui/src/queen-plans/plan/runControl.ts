// When the plan view offers to run (or resume) the plan, and what it says: a plan that is
// ready, or a running plan none of whose tasks has been running for a while (the planner
// may have lost track of it).
import type { PlanStoreStatus } from "../stores/planStore";

export const STALL_AFTER_MS = 8000;

export const NO_TERMINAL_TEXT = "Open a Claude Code terminal in this Hive to run the plan.";
export const STALL_TEXT = "No Worker has been active for a while — the Vidov may have lost track. Resume to continue.";

export function terminalsReadyText(count: number): string {
  return `${count} Worker ${count === 1 ? "terminal" : "terminals"} ready`;
}

/**
 * Whether a running plan has stalled: no task runs now and none has since `lastActiveAt`
 * (the last moment a task was seen running, or when the plan started running).
 */
export function isStalled(status: PlanStoreStatus, anyRunning: boolean, lastActiveAt: number, now: number): boolean {
  return status === "running" && !anyRunning && now - lastActiveAt >= STALL_AFTER_MS;
}

export interface RunControlView {
  visible: boolean;
  text: string;
  button: "Confirm & Run" | "Resume" | "Starting…";
  disabled: boolean;
}

export function runControlView(input: { status: PlanStoreStatus; stalled: boolean; idleTerminals: number; sending: boolean }): RunControlView {
  const visible = input.status === "ready" || (input.status === "running" && input.stalled);
  const text =
    input.idleTerminals === 0 ? NO_TERMINAL_TEXT : input.stalled ? STALL_TEXT : terminalsReadyText(input.idleTerminals);
  const button = input.sending ? "Starting…" : input.stalled ? "Resume" : "Confirm & Run";
  return { visible, text, button, disabled: input.sending || input.idleTerminals === 0 };
}
