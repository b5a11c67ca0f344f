// Whether the command palette is open; the title bar's button and the palette share it.
import { create } from "zustand";

export const usePaletteStore = create<{ open: boolean; toggle(): void; setOpen(open: boolean): void }>()((set) => ({
  open: false,
  toggle: () => set((s) => ({ open: !s.open })),
  setOpen: (open) => set({ open }),
}));
