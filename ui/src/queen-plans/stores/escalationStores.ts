// The two kinds of escalation the planner raises: a plan it cannot replan further, and a
// task whose reviews keep failing. One of each is open at a time.
import { create } from "zustand";
import type { ReplanHistoryEntry } from "../../contracts/planner";

export interface PlanEscalation {
  plan_id: string;
  hive_id: string;
  failed_task_id: string;
  replan_history: ReplanHistoryEntry[];
  last_reason: string | null;
}

export interface EscalationState {
  pending: PlanEscalation | null;
  guidance: string;
  submitting: boolean;
  error: string | null;
  open(pending: PlanEscalation): void;
  close(): void;
  setGuidance(text: string): void;
  setSubmitting(flag: boolean): void;
  setError(error: string | null): void;
}

export const useEscalationStore = create<EscalationState>()((set) => ({
  pending: null,
  guidance: "",
  submitting: false,
  error: null,
  open: (pending) => set({ pending, guidance: "", submitting: false, error: null }),
  close: () => set({ pending: null }),
  setGuidance: (guidance) => set({ guidance }),
  setSubmitting: (submitting) => set({ submitting }),
  setError: (error) => set({ error }),
}));

export interface TaskEscalation {
  plan_id: string;
  hive_id: string;
  task_id: string;
  task_title: string;
  attempts: number;
  last_review_ref: string;
  review_markdown: string;
  honey_spent_total: number;
}

export interface TaskEscalationState {
  pending: TaskEscalation | null;
  submitting: boolean;
  error: string | null;
  open(pending: TaskEscalation): void;
  close(): void;
  setSubmitting(flag: boolean): void;
  setError(error: string | null): void;
}

export const useTaskEscalationStore = create<TaskEscalationState>()((set) => ({
  pending: null,
  submitting: false,
  error: null,
  open: (pending) => set({ pending, submitting: false, error: null }),
  close: () => set({ pending: null }),
  setSubmitting: (submitting) => set({ submitting }),
  setError: (error) => set({ error }),
}));
