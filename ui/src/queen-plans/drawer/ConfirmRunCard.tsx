// The offer to run a plan that is ready, in the feed.
import { useState, type ReactNode } from "react";
import { useTerminalRegistry } from "../../workers-terminals/terminal/terminalRegistry";
import { QueenApiError, queenApi } from "../queenApi";
import { CardFrame, ErrorLine, smallButton } from "../planUi";
import { NO_TERMINAL_TEXT } from "../plan/runControl";
import { usePlanStore } from "../stores/planStore";

export function ConfirmRunCard({ hiveId, title, fallback = null }: { hiveId: string; title: string; fallback?: ReactNode }) {
  const plan = usePlanStore((s) => s.byHive[hiveId]);
  const idle = useTerminalRegistry((s) => [...s.terminals.values()].filter((t) => t.hiveId === hiveId && t.status === "idle").length);
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  if (!plan || plan.status !== "ready" || plan.currentPlanId === null) return <>{fallback}</>;
  const planId = plan.currentPlanId;

  const run = async () => {
    setSending(true);
    setError(null);
    try {
      await queenApi.runPlan(planId);
      usePlanStore.getState().setRunning(hiveId);
    } catch (failure) {
      setError(failure instanceof QueenApiError ? `Could not start execution (${failure.status})` : "Could not start execution");
    } finally {
      setSending(false);
    }
  };

  return (
    <CardFrame label="Confirm run" title={title}>
      <p className="text-xs text-neutral-400">{idle === 0 ? NO_TERMINAL_TEXT : `${idle} Worker terminal(s) ready`}</p>
      <div className="mt-2 flex justify-end">
        <button type="button" className={smallButton.primary} disabled={idle === 0 || sending} onClick={() => void run()}>
          Run plan
        </button>
      </div>
      <ErrorLine error={error} />
    </CardFrame>
  );
}
