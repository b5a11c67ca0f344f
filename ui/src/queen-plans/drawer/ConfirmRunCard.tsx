// The offer to run a plan that is ready, in the feed.
import type { ReactNode } from "react";
import { QueenApiError } from "../queenApi";
import { CardFrame, ErrorLine, smallButton } from "../planUi";
import { NO_TERMINAL_TEXT } from "../plan/runControl";
import { useIdleTerminals, useRunPlan } from "../plan/runPlan";
import { usePlanStore } from "../stores/planStore";

const runFailure = (failure: unknown) => (failure instanceof QueenApiError ? `Could not start execution (${failure.status})` : "Could not start execution");

export function ConfirmRunCard({ hiveId, title, fallback = null }: { hiveId: string; title: string; fallback?: ReactNode }) {
  const plan = usePlanStore((s) => s.byHive[hiveId]);
  const idle = useIdleTerminals(hiveId);
  const { sending, error, run } = useRunPlan(hiveId, runFailure);
  if (!plan || plan.status !== "ready" || plan.currentPlanId === null) return <>{fallback}</>;
  const planId = plan.currentPlanId;

  return (
    <CardFrame label="Confirm run" title={title}>
      <p className="text-xs text-neutral-400">{idle === 0 ? NO_TERMINAL_TEXT : `${idle} Worker terminal(s) ready`}</p>
      <div className="mt-2 flex justify-end">
        <button type="button" className={smallButton.primary} disabled={idle === 0 || sending} onClick={() => void run(planId)}>
          Run plan
        </button>
      </div>
      <ErrorLine error={error} />
    </CardFrame>
  );
}
