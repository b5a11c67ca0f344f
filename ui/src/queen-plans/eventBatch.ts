// Socket events are routed in batches, one task every few milliseconds, rather than one
// task per frame received: the screens that read the stores then draw once per batch, so a
// busy planner (hundreds of events a second) does not make the page draw hundreds of times.
import type { PlannerEvent } from "../contracts/plannerEvents";

export const BATCH_DELAY_MS = 16;

export interface EventBatcher {
  push(event: PlannerEvent): void;
  /** Drops what waits (the hive is going away). */
  cancel(): void;
}

export function createEventBatcher(deliver: (event: PlannerEvent) => void, delayMs = BATCH_DELAY_MS): EventBatcher {
  let queue: PlannerEvent[] = [];
  let timer: ReturnType<typeof setTimeout> | null = null;
  const flush = () => {
    timer = null;
    const events = queue;
    queue = [];
    for (const event of events) {
      try {
        deliver(event);
      } catch (error) {
        // One event that a store cannot take must not cost the rest of the batch.
        console.warn("[queen-ws] routing failed", event.type, error);
      }
    }
  };
  return {
    push(event) {
      queue.push(event);
      timer ??= setTimeout(flush, delayMs);
    },
    cancel() {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      queue = [];
    },
  };
}
