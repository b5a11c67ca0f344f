// The memories a note can link to, by lower-cased name: loaded once and again on every
// index notice.
import { useCallback, useEffect, useRef, useState } from "react";
import type { MemoryClient } from "../memoryApi";
import { useMemoryEvents } from "../memoryEvents";
import type { SlugMap } from "./wikilinkExtensions";

export function useSlugMap(client: MemoryClient): SlugMap {
  const [map, setMap] = useState<SlugMap>(new Map());
  const sequence = useRef(0);
  const load = useCallback(() => {
    const mine = ++sequence.current;
    client.list({ limit: 500, order_by: "updated_at" }).then(
      (answer) => {
        if (mine === sequence.current) setMap(new Map(answer.items.map((m) => [m.name.toLowerCase(), m])));
      },
      (failure: unknown) => console.warn("[memory] the note editor could not list the memories", failure),
    );
  }, [client]);
  useEffect(load, [load]);
  useMemoryEvents({ onIndexed: load, onDeleted: load, onBulkIndexed: load });
  return map;
}
