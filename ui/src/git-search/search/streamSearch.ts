// One search as an asynchronous generator: its hits in arrival order, handed out as the
// runs that came in meanwhile (never empty), then the done payload as the return value.
// Its three subscriptions end however the generator does. A run at a time, not a hit at
// a time: a search sends up to 100,000 hits, and an await per hit costs the page more
// than taking the hit does.
import type { RgOpts, SearchDone, SearchHit } from "../../contracts/search";
import { searchApi } from "./searchApi";

export function newSearchId(): string {
  const uuid = globalThis.crypto?.randomUUID?.();
  return uuid ?? `sid-${Math.random().toString(36).slice(2)}-${Date.now()}`;
}

export type StreamOptions = Omit<RgOpts, "searchId"> & { searchId?: string };

export async function* streamSearch(options: StreamOptions): AsyncGenerator<SearchHit[], SearchDone, void> {
  const searchId = options.searchId ?? newSearchId();
  let queue: SearchHit[] = [];
  let done: SearchDone | null = null;
  let fallback = false;
  let wake: (() => void) | null = null;
  const poke = () => {
    const w = wake;
    wake = null;
    w?.();
  };
  const unlisten: (() => Promise<void>)[] = [];
  try {
    unlisten.push(await searchApi.onHit(searchId, (hit) => { queue.push(hit); poke(); }));
    unlisten.push(await searchApi.onDone(searchId, (payload) => { done = payload; poke(); }));
    unlisten.push(await searchApi.onFallback(searchId, () => { fallback = true; }));
    await searchApi.start({
      caseInsensitive: false, regex: false, wholeWord: false, searchHidden: false, followSymlinks: false,
      glob: [], excludeGlob: [], contextBefore: 0, contextAfter: 0,
      ...options,
      searchId,
    });
    for (;;) {
      if (queue.length > 0) {
        const run = queue;
        queue = [];
        yield run;
        continue;
      }
      if (done !== null) {
        const finished: SearchDone = done;
        return { ...finished, fallbackUsed: finished.fallbackUsed || fallback };
      }
      await new Promise<void>((resolve) => { wake = resolve; });
    }
  } finally {
    await Promise.all(unlisten.map((off) => off().catch(() => {})));
  }
}
