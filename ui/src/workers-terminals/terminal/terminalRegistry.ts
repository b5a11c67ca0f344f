// The worker terminals of all open hives, idle or busy. Planner tasks claim idle ones;
// each hive's count is mirrored into the shell's worker counts (tabs, status bar, close check).
import { create } from "zustand";
import { useWorkerCounts } from "../../shell/hives/workerCounts";

export interface TerminalEntry {
  ptyId: string;
  hiveId: string;
  paneIndex: number;
  cli: string;
  status: "idle" | "busy";
  taskId?: string;
  lastClaimedAt?: number;
}

export interface TerminalRegistryState {
  /** By session id, in the order the terminals were registered. */
  terminals: ReadonlyMap<string, TerminalEntry>;
  register(ptyId: string, hiveId: string, paneIndex: number, cli: string): void;
  unregister(ptyId: string): void;
  claimIdle(hiveId: string, cli: string, taskId: string, now?: number): TerminalEntry | undefined;
  release(ptyId: string): void;
  countForHive(hiveId: string): number;
  idleCountForHive(hiveId: string): number;
}

export const useTerminalRegistry = create<TerminalRegistryState>()((set, get) => {
  const entriesOf = (hiveId: string) => [...get().terminals.values()].filter((t) => t.hiveId === hiveId);
  const publishCount = (hiveId: string) => useWorkerCounts.getState().setCount(hiveId, entriesOf(hiveId).length);
  const update = (change: (terminals: Map<string, TerminalEntry>) => void) =>
    set((s) => {
      const terminals = new Map(s.terminals);
      change(terminals);
      return { terminals };
    });

  return {
    terminals: new Map(),

    register(ptyId, hiveId, paneIndex, cli) {
      const before = get().terminals.get(ptyId);
      update((t) => t.set(ptyId, { ptyId, hiveId, paneIndex, cli, status: "idle" }));
      if (before && before.hiveId !== hiveId) publishCount(before.hiveId);
      publishCount(hiveId);
    },

    unregister(ptyId) {
      const before = get().terminals.get(ptyId);
      if (!before) return;
      update((t) => t.delete(ptyId));
      publishCount(before.hiveId);
    },

    claimIdle(hiveId, cli, taskId, now = Date.now()) {
      const idle = entriesOf(hiveId).filter((t) => t.status === "idle");
      const sameCli = idle.filter((t) => t.cli === cli);
      const pool = sameCli.length > 0 ? sameCli : idle;
      // The least recently claimed; on a tie the earliest registered, as the pool keeps that order.
      let chosen: TerminalEntry | undefined;
      for (const t of pool) if (!chosen || (t.lastClaimedAt ?? 0) < (chosen.lastClaimedAt ?? 0)) chosen = t;
      if (!chosen) return undefined;
      const claimed: TerminalEntry = { ...chosen, status: "busy", taskId, lastClaimedAt: now };
      update((t) => t.set(claimed.ptyId, claimed));
      return claimed;
    },

    release(ptyId) {
      const entry = get().terminals.get(ptyId);
      if (!entry) return;
      const { taskId: _, ...rest } = entry;
      update((t) => t.set(ptyId, { ...rest, status: "idle" }));
    },

    countForHive: (hiveId) => entriesOf(hiveId).length,
    idleCountForHive: (hiveId) => entriesOf(hiveId).filter((t) => t.status === "idle").length,
  };
});
