// The cost dashboard on screen: the last cost tick of its hive and the burn rate smoothed
// over the last minute.
import { create } from "zustand";
import type { CostTick } from "../../contracts/planner";

export const BURN_WINDOW_MS = 60_000;
const NEW_WEIGHT = 0.3;

export interface BurnSample {
  ts: number;
  value: number;
}

export interface BurnEwma {
  samples: BurnSample[];
  value: number;
}

/** Adds a sample at `now`, keeps those of the last minute before it, and folds them oldest first. */
export function nextBurn(burn: BurnEwma, rate: number, now: number): BurnEwma {
  const samples = [...burn.samples.filter((s) => now - s.ts <= BURN_WINDOW_MS), { ts: now, value: rate }];
  let value = samples[0]!.value;
  for (const sample of samples.slice(1)) value = NEW_WEIGHT * sample.value + (1 - NEW_WEIGHT) * value;
  return { samples, value };
}

export interface CostDashboardState {
  hiveId: string | null;
  tick: CostTick | null;
  burnEwma: BurnEwma;
  applyTick(tick: CostTick, now?: number): void;
  setHive(hiveId: string): void;
  reset(): void;
}

const initial = () => ({ hiveId: null, tick: null, burnEwma: { samples: [], value: 0 } });

export const useCostDashboardStore = create<CostDashboardState>()((set) => ({
  ...initial(),
  applyTick: (tick, now = Date.now()) => set((s) => ({ tick, burnEwma: nextBurn(s.burnEwma, tick.burn_rate_per_min, now) })),
  setHive: (hiveId) => set({ ...initial(), hiveId }),
  reset: () => set(initial()),
}));
