// The small stores the title bar, status bar and settings read: the Zidoz wallet, the
// status line's copy of balance and user, and the settings dialog.
import { create } from "zustand";
import { coalesceLatest } from "./coalesceLatest";
import { useSessionStore } from "./sessionStore";

export interface Deduction {
  amount: number;
  role: string;
  model: string;
  at: string;
}

export interface WalletState {
  balance: number | null;
  lastDeduction: Deduction | null;
  applyDeduction(amount: number, balance: number, role?: string, model?: string): void;
  hydrate(total: number): void;
}

export const useWalletStore = create<WalletState>()((set) => ({
  balance: null,
  lastDeduction: null,
  applyDeduction: (amount, balance, role = "", model = "") =>
    set({ balance, lastDeduction: { amount, role, model, at: new Date().toISOString() } }),
  hydrate: (total) => set({ balance: total }),
}));

export interface StatusState {
  honeyBalance: number;
  showStatusBar: boolean;
  user: { email: string | null; displayName: string | null };
}

export const useStatusStore = create<StatusState>()(() => ({
  honeyBalance: 0,
  showStatusBar: true,
  user: { email: null, displayName: null },
}));

/**
 * How often at most the balance drawn in the title and status bars changes. A busy plan is
 * charged hundreds of times a second, and every change of those texts costs the page a
 * repaint; a figure that changes faster than this cannot be read anyway.
 */
export const BALANCE_REDRAW_MS = 250;

const showBalance = coalesceLatest((balance: number) => useStatusStore.setState({ honeyBalance: balance }), BALANCE_REDRAW_MS);

// A balance that becomes known (0 included) reaches the status store; null does not.
useWalletStore.subscribe((state, previous) => {
  if (state.balance !== null && state.balance !== previous.balance) showBalance(state.balance);
});

// The status store follows the signed-in user's e-mail and name.
useSessionStore.subscribe((state) => {
  const email = state.user?.email ?? null;
  const displayName = state.user?.name ?? null;
  const current = useStatusStore.getState().user;
  if (current.email !== email || current.displayName !== displayName) useStatusStore.setState({ user: { email, displayName } });
});

export const SETTINGS_PANES = ["subscription", "honey", "account", "security", "appearance"] as const;
export type SettingsPaneId = (typeof SETTINGS_PANES)[number];

export interface SettingsState {
  open: boolean;
  activePaneId: SettingsPaneId;
  openSettings(pane?: string): void;
  setActivePane(pane: string): void;
  close(): void;
}

function knownPane(pane: string): SettingsPaneId {
  return (SETTINGS_PANES as readonly string[]).includes(pane) ? (pane as SettingsPaneId) : "subscription";
}

export const useSettingsStore = create<SettingsState>()((set) => ({
  open: false,
  activePaneId: "subscription",
  openSettings: (pane) => set((s) => ({ open: true, activePaneId: pane === undefined ? s.activePaneId : knownPane(pane) })),
  setActivePane: (pane) => set({ activePaneId: knownPane(pane) }),
  close: () => set({ open: false }),
}));
