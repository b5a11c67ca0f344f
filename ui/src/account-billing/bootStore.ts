// The boot flag: true from the first render until the sign-in check at start has
// settled, however it ended; false for the rest of the page's life.
import { create } from "zustand";

export const useBootStore = create<{ booting: boolean; finish(): void }>()((set) => ({
  booting: true,
  finish: () => set({ booting: false }),
}));
