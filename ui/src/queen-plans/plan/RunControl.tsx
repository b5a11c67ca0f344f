// The run control over the plan view: run a plan that is ready, or resume one that stalled.
import { useEffect, useRef, useState } from "react";
import { QueenApiError } from "../queenApi";
import { smallButton } from "../planUi";
import type { PlanSlice } from "../stores/planStore";
import { isStalled, runControlView } from "./runControl";
import { useIdleTerminals, useRunPlan } from "./runPlan";

/** The message of a failed run: the answer's message, its text, or its status. */
export function runFailureText(error: unknown): string {
  if (!(error instanceof QueenApiError)) return "Could not start execution";
  const body = error.body;
  if (body !== null && typeof body === "object" && typeof (body as { message?: unknown }).message === "string") return (body as { message: string }).message;
  if (typeof body === "string" && body !== "") return body;
  return `Could not start execution (${error.status})`;
}

/** Whether the running plan has had no running task for a while, checked every second. */
function useStalled(plan: PlanSlice): boolean {
  const anyRunning = Object.values(plan.taskById).some((t) => t.runtime.status === "running");
  const lastActive = useRef(Date.now());
  const [now, setNow] = useState(() => Date.now());
  // Counted from the last render that saw a task running (or the plan not yet running).
  if (anyRunning || plan.status !== "running") lastActive.current = Date.now();
  useEffect(() => {
    if (plan.status !== "running") return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [plan.status]);
  return isStalled(plan.status, anyRunning, lastActive.current, now);
}

export function RunControl({ hiveId, plan }: { hiveId: string; plan: PlanSlice }) {
  const idle = useIdleTerminals(hiveId);
  const stalled = useStalled(plan);
  const { sending, error, run } = useRunPlan(hiveId, runFailureText);
  const view = runControlView({ status: plan.status, stalled, idleTerminals: idle, sending });
  if (!view.visible || plan.currentPlanId === null) return null;
  const planId = plan.currentPlanId;

  return (
    <div role="region" aria-label="Run control" className="absolute left-1/2 top-3 z-10 flex max-w-[90%] -translate-x-1/2 flex-col gap-1 rounded-lg border border-amber-700/60 bg-neutral-900/95 px-3 py-2 shadow-xl">
      <div className="flex items-center gap-3">
        <span className="text-xs text-neutral-300">{view.text}</span>
        <button type="button" className={smallButton.primary} disabled={view.disabled} onClick={() => void run(planId)}>
          {view.button}
        </button>
      </div>
      {error && (
        <p role="alert" className="text-xs text-red-300">
          {error}
        </p>
      )}
    </div>
  );
}
