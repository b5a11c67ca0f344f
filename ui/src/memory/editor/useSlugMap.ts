// The memories a note can link to, by lower-cased name: loaded once and again on every
// index notice.
import { useCallback, useMemo } from "react";
import type { MemoryClient } from "../memoryApi";
import { useIndexedLoad } from "../useIndexedLoad";
import type { SlugMap } from "./wikilinkExtensions";

const EMPTY: SlugMap = new Map();

export function useSlugMap(client: MemoryClient): SlugMap {
  const fetch = useCallback(() => client.list({ limit: 500, order_by: "updated_at" }), [client]);
  const { value } = useIndexedLoad(fetch);
  return useMemo(() => (value ? new Map(value.items.map((m) => [m.name.toLowerCase(), m])) : EMPTY), [value]);
}
