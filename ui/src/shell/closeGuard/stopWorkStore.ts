// The one question asked before something the user does would stop running work:
// what will stop, and whether to go on. Asked by the close guards; shown by
// StopWorkDialog.
import { create } from "zustand";

export interface StopQuestion {
  title: string;
  /** The sentence above the list of what will stop. */
  intro: string;
  items: string[];
  keepLabel: string;
  confirmLabel: string;
}

interface StopWorkState {
  question: StopQuestion | null;
  answer: ((stop: boolean) => void) | null;
  /** Shows the question; resolves true when the user chose to stop the work. */
  ask(question: StopQuestion): Promise<boolean>;
  respond(stop: boolean): void;
}

export const useStopWorkStore = create<StopWorkState>()((set, get) => ({
  question: null,
  answer: null,
  ask(question) {
    // One question at a time: a second request while one is open keeps everything
    // running, and the user answers the question on screen.
    if (get().question !== null) return Promise.resolve(false);
    return new Promise<boolean>((resolve) => set({ question, answer: resolve }));
  },
  respond(stop) {
    const answer = get().answer;
    set({ question: null, answer: null });
    answer?.(stop);
  },
}));

export const askToStop = (question: StopQuestion): Promise<boolean> => useStopWorkStore.getState().ask(question);
