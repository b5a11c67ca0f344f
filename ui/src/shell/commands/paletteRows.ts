// What the palette lists for a query, and the recently run commands it puts first.
import fuzzysort from "fuzzysort";
import type { Command } from "./commandRegistry";

export const MAX_ROWS = 8;
export const MAX_RECENT = 5;
export const RECENT_KEY = "quellorn.palette.recent";

export function paletteRows(commands: readonly Command[], query: string, recent: readonly string[]): Command[] {
  if (query === "") {
    const byId = new Map(commands.map((c) => [c.id, c]));
    const first = recent.flatMap((id) => byId.get(id) ?? []);
    const firstIds = new Set(first.map((c) => c.id));
    return [...first, ...commands.filter((c) => !firstIds.has(c.id))].slice(0, MAX_ROWS);
  }
  return fuzzysort.go(query, commands as Command[], { key: "label", limit: MAX_ROWS, threshold: 0 }).map((r) => r.obj);
}

export function readRecent(storage: Pick<Storage, "getItem"> | undefined = globalThis.localStorage): string[] {
  try {
    const parsed: unknown = JSON.parse(storage?.getItem(RECENT_KEY) ?? "null");
    if (!Array.isArray(parsed)) return [];
    return parsed.filter((x): x is string => typeof x === "string").slice(0, MAX_RECENT);
  } catch {
    return [];
  }
}

export function pushRecent(recent: readonly string[], id: string): string[] {
  return [id, ...recent.filter((r) => r !== id)].slice(0, MAX_RECENT);
}

export function writeRecent(recent: readonly string[], storage: Pick<Storage, "setItem"> | undefined = globalThis.localStorage) {
  try {
    storage?.setItem(RECENT_KEY, JSON.stringify(recent));
  } catch {
    // A full or blocked storage only loses the ordering of the next opening.
  }
}
