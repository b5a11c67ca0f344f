// The merged bindings in force; empty until the user's file has been read.
import { create } from "zustand";
import type { Keybinding } from "../../contracts/keybinding";

export const useBindingsStore = create<{ bindings: Keybinding[]; setBindings(b: Keybinding[]): void }>()((set) => ({
  bindings: [],
  setBindings: (bindings) => set({ bindings }),
}));
