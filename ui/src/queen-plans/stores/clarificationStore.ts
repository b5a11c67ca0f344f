// The planner's open round of clarifying questions per hive, with the answers typed so far.
import type { ClarifyingQuestion } from "../../contracts/planner";
import { createPerHiveStore } from "./perHive";

export interface ClarificationSlice {
  pending: { plan_id: string; questions: ClarifyingQuestion[]; round_index: number } | null;
  answers: Record<string, string>;
  submitting: boolean;
  error: string | null;
}

const emptyClarification = (): ClarificationSlice => ({ pending: null, answers: {}, submitting: false, error: null });

export const useClarificationStore = createPerHiveStore(emptyClarification, ({ change }) => ({
  open(hiveId: string, planId: string, questions: ClarifyingQuestion[]) {
    change(hiveId, (s) => {
      const roundIndex = s.pending && s.pending.plan_id === planId ? s.pending.round_index + 1 : 0;
      Object.assign(s, { ...emptyClarification(), pending: { plan_id: planId, questions, round_index: roundIndex } });
    });
  },
  close(hiveId: string) {
    change(hiveId, (s) => Object.assign(s, emptyClarification()));
  },
  setAnswer(hiveId: string, questionId: string, text: string) {
    change(hiveId, (s) => {
      s.answers[questionId] = text;
    });
  },
  setSubmitting(hiveId: string, submitting: boolean) {
    change(hiveId, (s) => {
      s.submitting = submitting;
    });
  },
  setError(hiveId: string, error: string | null) {
    change(hiveId, (s) => {
      s.error = error;
    });
  },
  reset(hiveId: string) {
    change(hiveId, (s) => Object.assign(s, { answers: {}, submitting: false, error: null }));
  },
}));
