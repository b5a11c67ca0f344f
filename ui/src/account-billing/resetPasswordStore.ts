import { create } from "zustand";

export interface ResetPasswordState {
  open: boolean;
  token: string | null;
  openWithToken(token: string): void;
  close(): void;
}

export const useResetPasswordStore = create<ResetPasswordState>()((set) => ({
  open: false,
  token: null,
  openWithToken: (token) => set({ open: true, token }),
  close: () => set({ open: false, token: null }),
}));
