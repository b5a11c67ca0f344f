// Socket events are routed in batches, one task every few milliseconds, rather than one
// task per frame received: the stores then change, and the screens that read them draw,
// once per batch, so a busy planner (hundreds of events a second) does not make the page
// draw hundreds of times.
import type { PlannerEvent } from "../contracts/plannerEvents";

export const BATCH_DELAY_MS = 16;

export interface EventBatcher {
  push(event: PlannerEvent): void;
  /** Drops what waits (the hive is going away). */
  cancel(): void;
}

/** A worker's start does not wait for the batch: an agent is waiting for its task. */
const routedAtOnce = (event: PlannerEvent) => event.type === "queen.execution.worker_spawn";

export function createEventBatcher(deliver: (events: PlannerEvent[]) => void, delayMs = BATCH_DELAY_MS): EventBatcher {
  let queue: PlannerEvent[] = [];
  let timer: ReturnType<typeof setTimeout> | null = null;
  const flush = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    const events = queue;
    queue = [];
    deliver(events);
  };
  return {
    push(event) {
      queue.push(event);
      if (routedAtOnce(event)) flush();
      else timer ??= setTimeout(flush, delayMs);
    },
    cancel() {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      queue = [];
    },
  };
}
