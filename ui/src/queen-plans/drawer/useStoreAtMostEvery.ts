// A store's value for a view that need not follow every change: a busy plan changes the
// activity feed hundreds of times a second, and each redraw of the drawer lays its long
// texts out again, which on a software-rendered page costs tens of milliseconds.
import { useEffect, useState } from "react";
import type { StoreApi } from "zustand";

/**
 * The selected value, taking the latest one at most once per `intervalMs`. A change after a
 * quiet spell is taken `firstMs` later: the events that come with it (a worker's start
 * brings its first output) are drawn with it, and the work it starts with the backend (a
 * worker's task typed into its terminal) goes first. The view redraws in a task of its own,
 * never inside the task that changed the store. `select` must be the same function on every
 * render.
 */
export function useStoreAtMostEvery<S, T>(store: StoreApi<S>, select: (state: S) => T, intervalMs: number, firstMs: number): T {
  const [value, setValue] = useState(() => select(store.getState()));
  useEffect(() => {
    let latest = select(store.getState());
    let timer: ReturnType<typeof setTimeout> | null = null;
    let shownAt = Number.NEGATIVE_INFINITY;
    const show = () => {
      timer = null;
      shownAt = performance.now();
      const next = latest;
      setValue(() => next);
    };
    show();
    const unsubscribe = store.subscribe((state) => {
      const next = select(state);
      if (Object.is(next, latest)) return;
      latest = next;
      timer ??= setTimeout(show, Math.min(intervalMs, Math.max(firstMs, shownAt + intervalMs - performance.now())));
    });
    return () => {
      if (timer !== null) clearTimeout(timer);
      unsubscribe();
    };
  }, [store, select, intervalMs, firstMs]);
  return value;
}
