// Loading the memory list into the shared store: one call without tag filters, one per
// selected tag merged by "any" or "all" with them, sorted in the page, and a reply that
// arrives after a newer load started is dropped.
import type { MemorySummary } from "../contracts/memory";
import { errorText } from "../contracts/errorText";
import type { MemoryClient } from "./memoryApi";
import { useMemoryStore, type MemoryFilters, type MemorySort, type TagMatch } from "./memoryStore";

/** One load answers at most this many memories. */
export const LIST_LIMIT = 200;

/** Joins lists by id, keeping the first copy in order of first appearance; "all" keeps ids found in every list. */
export function mergeTagLists(lists: MemorySummary[][], match: TagMatch): MemorySummary[] {
  if (lists.length === 1) return lists[0] ?? [];
  const seen = new Map<string, MemorySummary>();
  for (const list of lists) for (const item of list) if (!seen.has(item.id)) seen.set(item.id, item);
  const merged = [...seen.values()];
  if (match === "any") return merged;
  const sets = lists.map((list) => new Set(list.map((item) => item.id)));
  return merged.filter((item) => sets.every((ids) => ids.has(item.id)));
}

const compare = (a: string, b: string) => a.localeCompare(b);

export function sortSummaries(items: MemorySummary[], sort: MemorySort): MemorySummary[] {
  const sorted = [...items];
  if (sort === "name_asc") sorted.sort((a, b) => compare(a.name, b.name));
  else if (sort === "updated_asc") sorted.sort((a, b) => compare(a.updated_at, b.updated_at));
  else sorted.sort((a, b) => compare(b.updated_at, a.updated_at));
  return sorted;
}

/** Makes the load function of one pane; each call supersedes the ones before it. */
export function createListLoader(client: MemoryClient) {
  let sequence = 0;
  return async function load(filters: MemoryFilters, sort: MemorySort): Promise<void> {
    const mine = ++sequence;
    const store = useMemoryStore.getState();
    store.setStatus("loading");
    const base = {
      order_by: sort === "name_asc" ? ("name" as const) : ("updated_at" as const),
      ...(filters.type ? { type: filters.type } : {}),
    };
    try {
      if (filters.tags.length === 0) {
        const answer = await client.list({ ...base, limit: LIST_LIMIT });
        if (mine !== sequence) return;
        useMemoryStore.getState().setItems(sortSummaries(answer.items, sort), answer.total);
        return;
      }
      const answers = await Promise.all(filters.tags.map((tag) => client.list({ ...base, tag, limit: LIST_LIMIT })));
      if (mine !== sequence) return;
      const merged = mergeTagLists(answers.map((a) => a.items), filters.tagMatch);
      useMemoryStore.getState().setItems(sortSummaries(merged, sort), merged.length);
    } catch (error) {
      if (mine !== sequence) return;
      useMemoryStore.getState().setStatus("error", errorText(error));
    }
  };
}
