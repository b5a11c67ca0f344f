// The memory server's change notices and its supervisor's give-up notice, for the life of
// the component that asks for them.
import { useEffect, useRef } from "react";
import { listen, type Unlisten } from "../contracts/bridge";
import { MEMORY_EVENTS } from "../contracts/memory";

export interface MemoryEventHandlers {
  onIndexed?: (payload: unknown) => void;
  onDeleted?: (payload: unknown) => void;
  onBulkIndexed?: (payload: unknown) => void;
  onSubprocessFailed?: (payload: unknown) => void;
}

const ORDER = [
  ["onIndexed", MEMORY_EVENTS.indexed],
  ["onDeleted", MEMORY_EVENTS.deleted],
  ["onBulkIndexed", MEMORY_EVENTS.bulkIndexed],
  ["onSubprocessFailed", MEMORY_EVENTS.subprocessFailed],
] as const;

/**
 * Subscribes, one after the other, to each event whose handler is given. The handlers
 * are read at delivery, so a new handler function does not subscribe afresh; a change in
 * which handlers are given does.
 */
export function useMemoryEvents(handlers: MemoryEventHandlers): void {
  const latest = useRef(handlers);
  latest.current = handlers;
  const wanted = ORDER.filter(([key]) => handlers[key] !== undefined)
    .map(([key]) => key)
    .join(",");

  useEffect(() => {
    let gone = false;
    const kept: Unlisten[] = [];
    void (async () => {
      for (const [key, event] of ORDER) {
        if (!wanted.split(",").includes(key)) continue;
        try {
          const off = await listen(event, (e) => latest.current[key]?.(e.payload));
          if (gone) void off().catch(() => {});
          else kept.push(off);
        } catch {
          // outside the desktop program there is nothing to hear
        }
        if (gone) return;
      }
    })();
    return () => {
      gone = true;
      for (const off of kept) void off().catch(() => {});
    };
  }, [wanted]);
}
