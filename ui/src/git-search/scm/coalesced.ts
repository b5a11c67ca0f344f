// A task that must not run twice at once, and must not lose a request either: calls made
// while it runs share one more run after it, so a change that arrived mid-run is seen.

/** Wraps `task`; every call resolves with a run that started after the call was made or was already running. */
export function coalesced<T>(task: () => Promise<T>): () => Promise<T> {
  let running: Promise<T> | null = null;
  let trailing: Promise<T> | null = null;
  const run = (): Promise<T> => {
    if (running === null) {
      const current = task().finally(() => {
        if (running === current) running = null;
      });
      running = current;
      return current;
    }
    trailing ??= running
      .catch(() => undefined)
      .then(() => {
        trailing = null;
        return run();
      });
    return trailing;
  };
  return run;
}
