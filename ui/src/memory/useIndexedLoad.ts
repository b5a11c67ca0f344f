// What a memory screen loads at opening and again on every index notice of the memory
// server, with the answer to an earlier call dropped.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../contracts/errorText";
import { useMemoryEvents } from "./memoryEvents";

/** Calls `fetch` at opening and on every index notice; an answer to an earlier call is dropped. */
export function useIndexedLoad<T>(fetch: () => Promise<T>) {
  const [value, setValue] = useState<T | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const sequence = useRef(0);
  const load = useCallback(() => {
    const mine = ++sequence.current;
    setLoading(true);
    fetch().then(
      (answer) => {
        if (mine !== sequence.current) return;
        setValue(answer);
        setError(null);
        setLoading(false);
      },
      (failure: unknown) => {
        if (mine !== sequence.current) return;
        setError(errorText(failure));
        setLoading(false);
      },
    );
  }, [fetch]);
  useEffect(load, [load]);
  useMemoryEvents({ onIndexed: load, onDeleted: load, onBulkIndexed: load });
  return { value, loading, error, load };
}
