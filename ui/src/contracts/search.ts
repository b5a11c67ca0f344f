// Text-search records: the options of `rg_search`, its answer and errors, and the
// events a search sends, named after its id: "rg:fallback:" (no payload) when the
// in-process search takes over, "rg:hit:" per hit, then one "rg:done:".
import { listOf, readBulk, recordOf, text, wholeAtLeast } from "./bulkReading";
import { z } from "./zodSetup";

export const SEARCH_ERROR_CODES = ["sandbox", "binary_not_found", "invalid_regex", "io", "unknown_search_id"] as const;

/** A search's id becomes part of event names: 1 to 128 ASCII letters, digits, "-" or "_" (a UUID fits). */
export const SearchIdSchema = z.string().regex(/^[A-Za-z0-9_-]{1,128}$/, "must be 1 to 128 letters, digits, '-' or '_'");

const WholeAtLeastZero = z.int().min(0);
const U32 = z.int().min(0).max(4294967295);

/** The argument `opts` of `rg_search`; members left out take their defaults in the backend. */
export const RgOptsSchema = z.strictObject({
  searchId: SearchIdSchema,
  pattern: z.string(),
  root: z.string(),
  caseInsensitive: z.boolean().optional(),
  regex: z.boolean().optional(),
  wholeWord: z.boolean().optional(),
  glob: z.array(z.string()).optional(),
  excludeGlob: z.array(z.string()).optional(),
  maxResults: U32.nullable().optional(),
  searchHidden: z.boolean().optional(),
  followSymlinks: z.boolean().optional(),
  contextBefore: U32.optional(),
  contextAfter: U32.optional(),
});
export type RgOpts = z.infer<typeof RgOptsSchema>;

/** The answer of `rg_search`: the id its events carry after the colon. */
export const SearchStartedSchema = z.object({ searchId: SearchIdSchema });
export type SearchStarted = z.infer<typeof SearchStartedSchema>;

/** A matched part of a hit's text, in characters (Unicode scalar values, not UTF-16 units), `end` exclusive. */
export const MatchSpanSchema = z.object({ start: WholeAtLeastZero, end: WholeAtLeastZero });
export type MatchSpan = z.infer<typeof MatchSpanSchema>;

/** The payload of "rg:hit:" + id. */
export const SearchHitSchema = z.object({
  file: z.string(),
  line: z.int().min(1),
  column: z.int().min(1),
  text: z.string(),
  matches: z.array(MatchSpanSchema),
  contextBefore: z.array(z.string()),
  contextAfter: z.array(z.string()),
});
export type SearchHit = z.infer<typeof SearchHitSchema>;

const matchSpanShape = recordOf({ start: wholeAtLeast(0), end: wholeAtLeast(0) });
const searchHitShape = recordOf({
  file: text, line: wholeAtLeast(1), column: wholeAtLeast(1), text, matches: listOf(matchSpanShape),
  contextBefore: listOf(text), contextAfter: listOf(text),
});

/** One "rg:hit:" payload: a search sends up to 100,000 of them, so a well-formed one is taken as it is. Throws what the schema throws. */
export function readSearchHit(value: unknown): SearchHit {
  return readBulk(SearchHitSchema, searchHitShape, value);
}

/** The payload of "rg:done:" + id, sent once, last. */
export const SearchDoneSchema = z.object({
  searchId: SearchIdSchema,
  totalHits: WholeAtLeastZero,
  durationMs: WholeAtLeastZero,
  truncated: z.boolean(),
  fallbackUsed: z.boolean(),
});
export type SearchDone = z.infer<typeof SearchDoneSchema>;

export const SearchErrorPayloadSchema = z.object({ code: z.enum(SEARCH_ERROR_CODES), message: z.string().optional() });
export type SearchErrorPayload = z.infer<typeof SearchErrorPayloadSchema>;

export const SEARCH_EVENTS = {
  hit: (searchId: string) => `rg:hit:${searchId}`,
  done: (searchId: string) => `rg:done:${searchId}`,
  fallback: (searchId: string) => `rg:fallback:${searchId}`,
} as const;

/** The search panel's stored state of a hive (`search_state_get`, null when none is stored). */
export const SearchStateSchema = z.object({
  hive_id: z.string(),
  query: z.string(),
  replace: z.string(),
  opts_json: z.string(),
  expanded_json: z.string(),
});
export type SearchState = z.infer<typeof SearchStateSchema>;
