// The graph's data and its cached layout, as hooks of the graph view.
import { useCallback, useEffect, useRef, useState } from "react";
import type { GraphLayoutPoint } from "../../contracts/memory";
import { errorText } from "../../contracts/errorText";
import { graphLayoutApi, type MemoryClient } from "../memoryApi";
import { buildGraphData, type GraphData } from "./graphData";
import { computeHubHash } from "./hubHash";

export type GraphStatus = "idle" | "loading" | "ready" | "error";

/** Builds the graph at mount and when asked; a build overtaken by a newer one is dropped. */
export function useMemoryGraphData(client: MemoryClient) {
  const [data, setData] = useState<GraphData | null>(null);
  const [status, setStatus] = useState<GraphStatus>("idle");
  const [error, setError] = useState<string | null>(null);
  const [buildMs, setBuildMs] = useState<number | null>(null);
  const sequence = useRef(0);

  const rebuild = useCallback(() => {
    const mine = ++sequence.current;
    setStatus("loading");
    const started = performance.now();
    buildGraphData(client, () => mine === sequence.current).then(
      (built) => {
        if (built === null || mine !== sequence.current) return;
        setBuildMs(performance.now() - started);
        setData(built);
        setError(null);
        setStatus("ready");
      },
      (failure: unknown) => {
        if (mine !== sequence.current) return;
        setError(errorText(failure));
        setStatus("error");
      },
    );
  }, [client]);

  useEffect(rebuild, [rebuild]);
  return { data, status, error, buildMs, rebuild };
}

export type Positions = ReadonlyMap<string, { x: number; y: number }>;

/** The hive's cached node positions, stored under its hub hash. */
export function useGraphLayoutCache(hiveRoot: string) {
  const [loaded, setLoaded] = useState(false);
  const [positions, setPositions] = useState<Positions>(new Map());
  const hubHash = useRef<string | null>(null);

  useEffect(() => {
    let current = true;
    setLoaded(false);
    setPositions(new Map());
    hubHash.current = null;
    void (async () => {
      const hash = await computeHubHash(hiveRoot);
      if (!current) return;
      hubHash.current = hash;
      try {
        const points = await graphLayoutApi.list(hash);
        if (!current) return;
        const map = new Map<string, { x: number; y: number }>();
        for (const p of points) if (p.x !== null && p.y !== null) map.set(p.file_id, { x: p.x, y: p.y });
        setPositions(map);
      } catch (failure) {
        // A cache that cannot be read only means the graph is laid out afresh.
        console.warn("[memory] the graph layout cache could not be read", failure);
      }
      if (current) setLoaded(true);
    })();
    return () => {
      current = false;
    };
  }, [hiveRoot]);

  const persist = useCallback(async (points: GraphLayoutPoint[]) => {
    const hash = hubHash.current;
    if (hash === null || points.length === 0) return;
    try {
      await graphLayoutApi.upsert(hash, points);
      setPositions((old) => {
        const map = new Map(old);
        for (const p of points) if (p.x !== null && p.y !== null) map.set(p.file_id, { x: p.x, y: p.y });
        return map;
      });
    } catch (failure) {
      console.warn("[memory] the graph layout could not be stored", failure);
    }
  }, []);

  /** Empties the cache; answers whether the stored positions are gone. */
  const reset = useCallback(async (): Promise<boolean> => {
    const hash = hubHash.current;
    setPositions(new Map());
    if (hash === null) return false;
    try {
      await graphLayoutApi.clear(hash);
      return true;
    } catch (failure) {
      console.warn("[memory] the graph layout cache could not be cleared", failure);
      return false;
    }
  }, []);

  return { loaded, positions, persist, reset };
}
