// The pane's search: two characters or more, 150 ms after the last change, the answer to
// an older query dropped.
import { useEffect, useRef, useState } from "react";
import { errorText } from "../contracts/errorText";
import type { MemoryClient } from "./memoryApi";

export const SEARCH_DELAY_MS = 150;
export const SEARCH_LIMIT = 30;

export interface SearchHit {
  id: string;
  name: string;
  type: "user" | "feedback" | "project" | "reference";
  description: string;
  snippet: string;
  score: number;
}

export function useMemorySearch(client: MemoryClient, text: string) {
  const query = text.trim();
  const [hits, setHits] = useState<SearchHit[]>([]);
  const [searching, setSearching] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const latest = useRef("");

  useEffect(() => {
    latest.current = query;
    if (query.length < 2) {
      setHits([]);
      setSearching(false);
      setError(null);
      return;
    }
    setSearching(true);
    const timer = setTimeout(() => {
      client.search({ query, limit: SEARCH_LIMIT }).then(
        (answer) => {
          if (latest.current !== query) return;
          setHits(answer.hits);
          setError(null);
          setSearching(false);
        },
        (failure: unknown) => {
          if (latest.current !== query) return;
          setHits([]);
          setError(errorText(failure));
          setSearching(false);
        },
      );
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [client, query]);

  return { active: query.length >= 2, hits, searching, error };
}
