// The planner's round of clarifying questions for the current hive, answered in place.
import { useEffect, useState, type ReactNode } from "react";
import { QueenApiError, queenApi } from "../queenApi";
import { CardFrame, ErrorLine, errorMessage, fieldClass, smallButton } from "../planUi";
import { useClarificationStore } from "../stores/clarificationStore";

export const MAX_ROUNDS = 3;
export const ANSWER_LIMIT = 500;
const CLOSE_AFTER_MS = 1500;

export const ROUND_LIMIT_TEXT = "Vidov could not narrow down the request after 3 rounds. Please refine the request by hand and re-submit.";
export const ALREADY_ANSWERED_TEXT = "This round has already been answered. Closing.";

/** `fallback` shows instead while no round waits for answers. */
export function ClarificationCard({ hiveId, title, fallback = null }: { hiveId: string; title: string; fallback?: ReactNode }) {
  const slice = useClarificationStore((s) => s.byHive[hiveId]);
  const pending = slice?.pending ?? null;
  const [roundFromPlan, setRoundFromPlan] = useState<{ planId: string; round: number } | null>(null);

  // The planner knows the round better than the count of question events seen here.
  useEffect(() => {
    if (!pending) return;
    let current = true;
    queenApi
      .getPlan(pending.plan_id)
      .then((plan) => {
        if (current && typeof plan.round_index === "number") setRoundFromPlan({ planId: pending.plan_id, round: plan.round_index });
      })
      .catch(() => {});
    return () => {
      current = false;
    };
  }, [pending?.plan_id]);

  if (!pending) return <>{fallback}</>;
  const answers = slice!.answers;
  const store = useClarificationStore.getState();
  const round = roundFromPlan?.planId === pending.plan_id ? roundFromPlan.round : pending.round_index;
  const complete = pending.questions.every((q) => (answers[q.id] ?? "").trim() !== "");

  const send = async () => {
    store.setSubmitting(hiveId, true);
    store.setError(hiveId, null);
    try {
      await queenApi.answerQuestions(
        pending.plan_id,
        pending.questions.map((q) => ({ id: q.id, value: (answers[q.id] ?? "").trim() })),
      );
      store.close(hiveId);
    } catch (error) {
      const code = error instanceof QueenApiError ? error.code : undefined;
      store.setSubmitting(hiveId, false);
      if (code === "MAX_CLARIFICATION_ROUNDS_REACHED") store.setError(hiveId, ROUND_LIMIT_TEXT);
      else if (code === "NO_PENDING_CLARIFICATION_ROUND") {
        store.setError(hiveId, ALREADY_ANSWERED_TEXT);
        setTimeout(() => useClarificationStore.getState().close(hiveId), CLOSE_AFTER_MS);
      } else store.setError(hiveId, errorMessage(error));
    }
  };

  return (
    <CardFrame label="Clarifying questions" title={title}>
      <p className="mb-2 text-xs text-neutral-400">
        Round {round + 1} of {MAX_ROUNDS}
      </p>
      <div className="flex flex-col gap-3">
        {pending.questions.map((question) => (
          <fieldset key={question.id} className="flex flex-col gap-1">
            <legend className="text-xs text-neutral-300">
              <span className="mr-1 font-mono text-neutral-500">{question.id}</span>
              {question.question}
            </legend>
            {question.options && question.options.length > 0 ? (
              question.options.map((option) => (
                <label key={option} className="flex items-center gap-2 text-xs">
                  <input
                    type="radio"
                    name={`clarifying-${question.id}`}
                    value={option}
                    checked={answers[question.id] === option}
                    onChange={() => store.setAnswer(hiveId, question.id, option)}
                  />
                  {option}
                </label>
              ))
            ) : (
              <>
                <textarea
                  aria-label={question.question}
                  rows={3}
                  maxLength={ANSWER_LIMIT}
                  className={fieldClass}
                  value={answers[question.id] ?? ""}
                  onChange={(e) => store.setAnswer(hiveId, question.id, e.target.value)}
                />
                <span className="self-end text-[10px] text-neutral-500">
                  {(answers[question.id] ?? "").length} / {ANSWER_LIMIT}
                </span>
              </>
            )}
          </fieldset>
        ))}
      </div>
      <div className="mt-3 flex justify-end">
        <button type="button" className={smallButton.primary} disabled={!complete || slice!.submitting} onClick={() => void send()}>
          {slice!.submitting ? "Sending…" : "Send to Vidov"}
        </button>
      </div>
      <ErrorLine error={slice!.error} />
    </CardFrame>
  );
}
