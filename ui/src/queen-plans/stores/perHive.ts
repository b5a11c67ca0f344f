// Most planner stores keep one slice per hive, so every hive keeps its own planner state,
// and mirror the focused hive's slice at the top level for the screens that show it.
import { Immer, type Draft } from "immer";
import { create, type StoreApi, type UseBoundStore } from "zustand";

// Planner events arrive by the hundred per second and the slices hold long lists (5,000
// thoughts, 500 transcript lines): freezing every new state would walk those lists on each
// change, so these stores do not freeze. Nothing outside the store's operations changes them.
const { produce } = new Immer({ autoFreeze: false });

export interface PerHiveMembers<S> {
  byHive: Record<string, S>;
  focusedHiveId: string | null;
  setFocus(hiveId: string | null): void;
  resetHive(hiveId: string): void;
}

export type PerHiveState<S extends object, O> = PerHiveMembers<S> & S & O;

export interface SliceAccess<S> {
  /** Changes the hive's slice (made empty first when the hive has none) in one state change. */
  change(hiveId: string, recipe: (slice: Draft<S>) => void): void;
  /** Replaces the hive's slice by `next` of it, without drafting: for the hot paths that only append. */
  replace(hiveId: string, next: (slice: S) => S): void;
  /** The hive's slice, or an empty one. */
  read(hiveId: string): S;
}

export function createPerHiveStore<S extends object, O>(
  emptySlice: () => S,
  operations: (access: SliceAccess<S>) => O,
): UseBoundStore<StoreApi<PerHiveState<S, O>>> {
  return create<PerHiveState<S, O>>()((set, get) => {
    const mirrorOf = (byHive: Record<string, S>, focused: string | null): S =>
      (focused !== null ? byHive[focused] : undefined) ?? emptySlice();
    const access: SliceAccess<S> = {
      change(hiveId, recipe) {
        set((state) => {
          const byHive = produce(state.byHive, (draft) => {
            const slices = draft as Record<string, Draft<S>>;
            slices[hiveId] ??= emptySlice() as Draft<S>;
            recipe(slices[hiveId]);
          });
          if (byHive === state.byHive) return {};
          const patch = { byHive } as Partial<PerHiveState<S, O>>;
          return state.focusedHiveId === hiveId ? { ...patch, ...byHive[hiveId] } : patch;
        });
      },
      replace(hiveId, next) {
        set((state) => {
          const slice = next(state.byHive[hiveId] ?? emptySlice());
          const patch = { byHive: { ...state.byHive, [hiveId]: slice } } as Partial<PerHiveState<S, O>>;
          return state.focusedHiveId === hiveId ? { ...patch, ...slice } : patch;
        });
      },
      read: (hiveId) => get().byHive[hiveId] ?? emptySlice(),
    };
    return {
      ...emptySlice(),
      byHive: {},
      focusedHiveId: null,
      setFocus(hiveId) {
        set((state) => ({ focusedHiveId: hiveId, ...mirrorOf(state.byHive, hiveId) }) as Partial<PerHiveState<S, O>>);
      },
      resetHive(hiveId) {
        set((state) => {
          if (!(hiveId in state.byHive)) return {};
          const { [hiveId]: _, ...byHive } = state.byHive;
          const patch = { byHive } as Partial<PerHiveState<S, O>>;
          return state.focusedHiveId === hiveId ? { ...patch, ...emptySlice() } : patch;
        });
      },
      ...operations(access),
    } as PerHiveState<S, O>;
  });
}
