/**
 * Hands values on at most once per `intervalMs`: the first at once, then, at the end of each
 * interval, the latest of those that came during it, so the last value always arrives.
 */
export function coalesceLatest<T>(deliver: (value: T) => void, intervalMs: number): (value: T) => void {
  let waiting: { value: T } | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const endInterval = () => {
    timer = null;
    if (waiting === null) return;
    const { value } = waiting;
    waiting = null;
    deliver(value);
    timer = setTimeout(endInterval, intervalMs);
  };
  return (value) => {
    if (timer !== null) {
      waiting = { value };
      return;
    }
    deliver(value);
    timer = setTimeout(endInterval, intervalMs);
  };
}
