// What the search panel asks of the backend: starting and cancelling a search, its
// events (checked against the contracts), the panel's stored state, and the hive's
// folder registered as a hive root (a search outside the roots is refused).
import { invoke, listen, type Unlisten } from "../../contracts/bridge";
import {
  SEARCH_EVENTS, SearchDoneSchema, SearchStartedSchema, SearchStateSchema, readSearchHit,
  type RgOpts, type SearchDone, type SearchHit, type SearchStarted, type SearchState,
} from "../../contracts/search";
import { fsClient } from "../../editor-files/fsApi";

function parsedListener<T>(event: string, read: (value: unknown) => T, handler: (value: T) => void): Promise<Unlisten> {
  return listen(event, (e) => {
    let value: T;
    try {
      value = read(e.payload);
    } catch (error) {
      console.warn(`[search] ${event} payload dropped`, error);
      return;
    }
    handler(value);
  });
}

export const searchApi = {
  async start(opts: RgOpts): Promise<SearchStarted> {
    return SearchStartedSchema.parse(await invoke("rg_search", { opts }));
  },
  cancel: (searchId: string): Promise<unknown> => invoke("rg_cancel", { searchId }),
  onHit: (searchId: string, handler: (hit: SearchHit) => void) => parsedListener(SEARCH_EVENTS.hit(searchId), readSearchHit, handler),
  onDone: (searchId: string, handler: (done: SearchDone) => void) => parsedListener(SEARCH_EVENTS.done(searchId), (v) => SearchDoneSchema.parse(v), handler),
  onFallback: (searchId: string, handler: () => void) => listen(SEARCH_EVENTS.fallback(searchId), () => handler()),

  async state(hiveId: string): Promise<SearchState | null> {
    const value = await invoke("search_state_get", { hiveId });
    return value === null ? null : SearchStateSchema.parse(value);
  },
  saveState: (hiveId: string, query: string, replace: string, optsJson: string, expandedJson: string) =>
    invoke("search_state_set", { hiveId, query, replace, optsJson, expandedJson }),

  registerHiveRoot: (hiveId: string, root: string) => fsClient.registerHiveRoot(hiveId, root),
  readFile: (path: string) => fsClient.readFile(path),
  writeFile: (path: string, content: string) => fsClient.writeFile(path, content),
};
