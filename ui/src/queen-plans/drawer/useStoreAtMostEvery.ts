// A store's value for a view that need not follow every change: a busy plan changes the
// activity feed hundreds of times a second, and each redraw of the drawer lays its long
// texts out again, which on a software-rendered page costs tens of milliseconds.
import { useEffect, useState } from "react";
import type { StoreApi } from "zustand";
import { coalesceLatest } from "../../account-billing/coalesceLatest";

/**
 * The selected value, taking a new one at most once per `intervalMs`: the first change at
 * once, the latest at the end of each interval, so the last change is always shown. The
 * view then redraws in a task of its own, not inside the task that changed the store.
 * `select` must be the same function on every render.
 */
export function useStoreAtMostEvery<S, T>(store: StoreApi<S>, select: (state: S) => T, intervalMs: number): T {
  const [value, setValue] = useState(() => select(store.getState()));
  useEffect(() => {
    let live = true;
    let last = select(store.getState());
    const show = coalesceLatest((next: T) => {
      if (live) setValue(() => next);
    }, intervalMs);
    setValue(() => last);
    const unsubscribe = store.subscribe((state) => {
      const next = select(state);
      if (Object.is(next, last)) return;
      last = next;
      show(next);
    });
    return () => {
      live = false;
      unsubscribe();
    };
  }, [store, select, intervalMs]);
  return value;
}
