// The ranking of quick open's file rows: a fuzzy match on the base names (on the whole
// relative paths when no base name matches), scored by how tightly it matched, how
// recently the file was opened and where the match starts.
import uFuzzy from "@leeoniya/ufuzzy";

/** One typo (a swap, a missing, an extra or a wrong character) inside a term is forgiven. */
export const fuzzyMatcher = new uFuzzy({ intraMode: 1, intraIns: 1 });

export interface FileMatch {
  path: string;
  /** Highlight ranges as start and end offsets in pairs, within the base name or the path. */
  ranges: number[];
  rangeSource: "base" | "path";
  score: number;
}

export interface RankInput {
  paths: readonly string[];
  bases: readonly string[];
}

const PATH_FALLBACK_MIN_CHARS = 2;
const BASE_PREFIX_BONUS = 5;
const PATH_BOUNDARY_BONUS = 3;
const PATH_SOURCE_PENALTY = 25;

function recencyBonus(rank: number | undefined): number {
  return rank === undefined ? 0 : 100 / (1 + rank);
}

/** The `limit` best files for `query`; `recency` gives each recent path its place among the recents (0 the newest). */
export function rankFileMatches(query: string, index: RankInput, recency: ReadonlyMap<string, number>, limit: number): FileMatch[] {
  const needle = query.trim();
  if (needle === "" || index.paths.length === 0 || limit <= 0) return [];
  let source: "base" | "path" = "base";
  let haystack = index.bases as string[];
  let idxs = fuzzyMatcher.filter(haystack, needle);
  if ((!idxs || idxs.length === 0) && needle.length >= PATH_FALLBACK_MIN_CHARS) {
    source = "path";
    haystack = index.paths as string[];
    idxs = fuzzyMatcher.filter(haystack, needle);
  }
  if (!idxs || idxs.length === 0) return [];

  const info = fuzzyMatcher.info(idxs, haystack, needle);
  const scores = new Float64Array(info.idx.length);
  for (let i = 0; i < scores.length; i++) {
    let score = info.chars[i]! - info.intraIns[i]! - info.interIns[i]! + recencyBonus(recency.get(index.paths[info.idx[i]!]!));
    if (source === "base" && info.start[i] === 0) score += BASE_PREFIX_BONUS;
    if (source === "path") score += (info.interLft2[i]! > 0 ? PATH_BOUNDARY_BONUS : 0) - PATH_SOURCE_PENALTY;
    scores[i] = score;
  }
  // The rows are the matches by score, equal scores in the matcher's own order. Only
  // matches scoring at least the limit-th best score can be among them, so only those
  // are put in the matcher's order: its order of a part is that part of its whole order.
  const kept = atLeastLimitBest(scores, limit);
  const part = infoPart(info, kept);
  const order = fuzzyMatcher.sort(part, haystack, needle);
  const ranked = order.map((i) => ({ path: index.paths[part.idx[i]!]!, ranges: part.ranges[i]!, rangeSource: source, score: scores[kept[i]!]! }));
  // Array sort is stable: equal scores keep the matcher's own order.
  return ranked.sort((a, b) => b.score - a.score).slice(0, limit);
}

/** The positions, in ascending order, of the scores not below the `limit`-th highest. */
function atLeastLimitBest(scores: Float64Array, limit: number): number[] {
  const cut = scores.length <= limit ? -Infinity : Float64Array.from(scores).sort()[scores.length - limit]!;
  const kept: number[] = [];
  for (let i = 0; i < scores.length; i++) if (scores[i]! >= cut) kept.push(i);
  return kept;
}

/** The matcher's facts of the matches at `positions` only, in that order. */
function infoPart(info: uFuzzy.Info, positions: readonly number[]): uFuzzy.Info {
  if (positions.length === info.idx.length) return info;
  const part: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(info)) part[key] = Array.isArray(value) ? positions.map((i) => value[i]) : value;
  return part as unknown as uFuzzy.Info;
}
