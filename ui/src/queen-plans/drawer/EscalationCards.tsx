// What the planner asks when it is stuck: guidance for a plan it could not replan, and a
// decision on a task whose reviews keep failing.
import type { ReactNode } from "react";
import { queenApi } from "../queenApi";
import { CardFrame, ErrorLine, errorMessage, fieldClass, smallButton } from "../planUi";
import { useActivityFeed } from "../stores/activityFeed";
import { useEscalationStore, useTaskEscalationStore } from "../stores/escalationStores";
import type { EscalationAction } from "../../contracts/planner";

export const GUIDANCE_LIMIT = 2000;

export function EscalationCard({ hiveId, title, fallback = null }: { hiveId: string; title: string; fallback?: ReactNode }) {
  const { pending, guidance, submitting, error } = useEscalationStore();
  if (!pending) return <>{fallback}</>;
  const store = useEscalationStore.getState();
  const act = async (call: () => Promise<void>) => {
    store.setSubmitting(true);
    store.setError(null);
    try {
      await call();
      store.close();
      useActivityFeed.getState().answered(hiveId, { to: "escalation" });
    } catch (failure) {
      store.setError(errorMessage(failure));
    } finally {
      useEscalationStore.getState().setSubmitting(false);
    }
  };
  return (
    <CardFrame label="Escalation" title={title}>
      <p className="text-xs text-neutral-400">The Vidov could not self-heal this plan. Here's what it tried.</p>
      {pending.replan_history.length > 0 && (
        <ol className="mt-2 list-decimal pl-5 text-xs text-neutral-300">
          {pending.replan_history.map((entry) => (
            <li key={entry.attempt}>
              Attempt {entry.attempt}: {entry.reason}
            </li>
          ))}
        </ol>
      )}
      <label className="mt-2 flex flex-col gap-1 text-xs text-neutral-300">
        How should the Vidov proceed?
        <textarea
          rows={4}
          maxLength={GUIDANCE_LIMIT}
          className={fieldClass}
          placeholder="e.g. use library X instead of Y; the migration is already applied, skip it."
          value={guidance}
          onChange={(e) => store.setGuidance(e.target.value)}
        />
      </label>
      <span className="block text-right text-[10px] text-neutral-500">
        {guidance.length} / {GUIDANCE_LIMIT}
      </span>
      <div className="mt-2 flex justify-end gap-2">
        <button type="button" className={smallButton.secondary} disabled={submitting} onClick={() => void act(() => queenApi.stopEscalation(pending.plan_id))}>
          Stop
        </button>
        <button
          type="button"
          className={smallButton.primary}
          disabled={guidance.trim() === "" || submitting}
          onClick={() => void act(() => queenApi.resumeEscalation(pending.plan_id, guidance.trim()))}
        >
          {submitting ? "Sending…" : "Resume with this guidance"}
        </button>
      </div>
      <ErrorLine error={error} />
    </CardFrame>
  );
}

const TASK_ACTIONS: readonly { action: EscalationAction; label: string }[] = [
  { action: "abort", label: "Abort Task" },
  { action: "mark_done", label: "Mark Done Anyway" },
  { action: "take_over", label: "Take Over Manually" },
];

export function TaskEscalationCard({ hiveId, title, fallback = null }: { hiveId: string; title: string; fallback?: ReactNode }) {
  const { pending, submitting, error } = useTaskEscalationStore();
  if (!pending) return <>{fallback}</>;
  const store = useTaskEscalationStore.getState();
  const resolve = async (action: EscalationAction) => {
    store.setSubmitting(true);
    store.setError(null);
    try {
      await queenApi.resolveTaskEscalation(pending.plan_id, pending.task_id, action);
      store.close();
      useActivityFeed.getState().answered(hiveId, { to: "task_escalation", taskId: pending.task_id });
    } catch (failure) {
      store.setError(errorMessage(failure));
    } finally {
      useTaskEscalationStore.getState().setSubmitting(false);
    }
  };
  return (
    <CardFrame label="Task escalation" title={title}>
      <p className="text-xs text-neutral-300">
        {pending.task_id} — {pending.task_title}
      </p>
      <p className="mt-1 text-xs text-neutral-400">Attempts: {pending.attempts}</p>
      <p className="text-xs text-neutral-400">Zidoz spent on reviews: {pending.honey_spent_total}</p>
      <p className="mt-2 text-xs font-semibold text-neutral-300">Last drone review</p>
      <pre className="mt-1 max-h-48 overflow-auto whitespace-pre-wrap rounded bg-neutral-900 p-2 text-[11px] text-neutral-300">{pending.review_markdown}</pre>
      <div className="mt-2 flex flex-wrap justify-end gap-2">
        {TASK_ACTIONS.map(({ action, label }) => (
          <button key={action} type="button" className={action === "take_over" ? smallButton.primary : smallButton.secondary} disabled={submitting} onClick={() => void resolve(action)}>
            {action === "take_over" && submitting ? "Sending…" : label}
          </button>
        ))}
      </div>
      <ErrorLine error={error} />
    </CardFrame>
  );
}
