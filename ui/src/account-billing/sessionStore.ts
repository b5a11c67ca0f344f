// Who is signed in, for this page's life only (the token itself is kept by the backend
// in the Secret Service). The main screen shows only while both are set.
import { create } from "zustand";
import type { SessionUser } from "../contracts/service";

export interface SessionState {
  token: string | null;
  user: SessionUser | null;
  setSession(session: { token: string | null; user: SessionUser | null }): void;
  clearSession(): void;
}

export const useSessionStore = create<SessionState>()((set) => ({
  token: null,
  user: null,
  setSession: ({ token, user }) => set({ token, user }),
  clearSession: () => set({ token: null, user: null }),
}));

export function isSignedIn(state: Pick<SessionState, "token" | "user">): boolean {
  return state.token !== null && state.user !== null;
}

export function userOf(user: { id: string; email: string; name?: string | null }): SessionUser {
  return { id: user.id, email: user.email, name: user.name ?? null };
}
