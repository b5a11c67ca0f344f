// Running a ready plan (or resuming a stalled one), as the feed's card and the plan view's
// run control both do, and the hive's idle worker terminals that can take its tasks.
import { useState } from "react";
import { useTerminalRegistry } from "../../workers-terminals/terminal/terminalRegistry";
import { queenApi } from "../queenApi";
import { useActivityFeed } from "../stores/activityFeed";
import { usePlanStore } from "../stores/planStore";

export function useIdleTerminals(hiveId: string): number {
  return useTerminalRegistry((s) => {
    let idle = 0;
    for (const t of s.terminals.values()) if (t.hiveId === hiveId && t.status === "idle") idle += 1;
    return idle;
  });
}

/** Posts run for the plan and marks it running; a failure is shown as `failureText` makes it. */
export function useRunPlan(hiveId: string, failureText: (error: unknown) => string) {
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async (planId: string) => {
    setSending(true);
    setError(null);
    try {
      await queenApi.runPlan(planId);
      usePlanStore.getState().setRunning(hiveId);
      useActivityFeed.getState().answered(hiveId, { to: "run" });
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      setSending(false);
    }
  };
  return { sending, error, run };
}
