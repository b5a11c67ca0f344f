// The ranking of quick open's file rows: a fuzzy match on the base names (on the whole
// relative paths when no base name matches), scored by how tightly it matched, how
// recently the file was opened and where the match starts.
import type uFuzzy from "@leeoniya/ufuzzy";
import { fuzzyMatcher } from "./fuzzyMatcher";
import { narrows } from "./queryNarrowing";

export { fuzzyMatcher };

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

export function recencyBonus(rank: number | undefined): number {
  return rank === undefined ? 0 : 100 / (1 + rank);
}

/** The files a query matches: positions in the index, ascending, and which names they matched on. */
export interface Matched {
  needle: string;
  source: "base" | "path";
  idxs: number[];
  /** The base names matched, and the paths when they were searched: what a longer query can narrow. */
  baseIdxs: number[];
  pathIdxs: number[] | null;
}

/**
 * Which of `names` (all, or those of `within`) match `needle`, ascending; `source` says
 * which names they are. Paths are given the files whose base names match, when known.
 */
export type NameFilter = (
  names: readonly string[], needle: string, within: readonly number[] | undefined, source: "base" | "path", baseMatches?: readonly number[],
) => number[];

/** The matcher's own filter, over names not packed. */
export const plainFilter: NameFilter = (names, needle, within) => fuzzyMatcher.filter(names as string[], needle, within as number[] | undefined) ?? [];

/**
 * Matches `needle` (trimmed, not empty), looking only among `earlier`'s matches when every
 * match of it is one of them, and among the base names `basesWithin` (ascending) when
 * given, which must hold every base name it matches.
 */
export function matchFiles(
  needle: string, index: RankInput, earlier: Matched | null = null, filter: NameFilter = plainFilter, basesWithin?: readonly number[],
): Matched {
  const within = earlier !== null && narrows(earlier.needle, needle);
  const baseIdxs = filter(index.bases, needle, basesWithin ?? (within ? earlier.baseIdxs : undefined), "base");
  if (baseIdxs.length > 0 || needle.length < PATH_FALLBACK_MIN_CHARS) {
    return { needle, source: "base", idxs: baseIdxs, baseIdxs, pathIdxs: null };
  }
  const pathsWithin = within && earlier.pathIdxs !== null ? earlier.pathIdxs : undefined;
  const pathIdxs = filter(index.paths, needle, pathsWithin, "path", baseIdxs);
  return { needle, source: "path", idxs: pathIdxs, baseIdxs, pathIdxs };
}

/** The `limit` best files for `query`; `recency` gives each recent path its place among the recents (0 the newest). */
export function rankFileMatches(query: string, index: RankInput, recency: ReadonlyMap<string, number>, limit: number): FileMatch[] {
  const needle = query.trim();
  if (needle === "" || index.paths.length === 0 || limit <= 0) return [];
  return rankMatched(matchFiles(needle, index), index, recency, limit);
}

/** The `limit` best of what `matchFiles` found. */
export function rankMatched(matched: Matched, index: RankInput, recency: ReadonlyMap<string, number>, limit: number): FileMatch[] {
  const { needle, source, idxs } = matched;
  if (idxs.length === 0 || limit <= 0) return [];
  const haystack = (source === "base" ? index.bases : index.paths) as string[];
  return orderScored(scoreBest(needle, source, idxs, haystack, index.paths, recency, limit), haystack, needle, source, index.paths, limit);
}

/**
 * The rows of matches that hold the `limit` best: by score, equal scores in the matcher's
 * own order. Putting a part of the matches in the matcher's order puts them as they are
 * in its order of the whole.
 */
export function orderScored(
  scored: Scored, haystack: readonly string[], needle: string, source: "base" | "path", paths: readonly string[], limit: number,
): FileMatch[] {
  const order = fuzzyMatcher.sort(scored.info, haystack as string[], needle);
  const ranked = order.map((i) => ({
    path: paths[scored.info.idx[i]!]!, ranges: scored.info.ranges[i]!, rangeSource: source, score: scored.scores[i]!,
  }));
  // Array sort is stable: equal scores keep the matcher's own order.
  return ranked.sort((a, b) => b.score - a.score).slice(0, limit);
}

/** A match's score from the matcher's facts (match `k` of `info`). */
export function scoreOf(info: uFuzzy.Info, k: number, source: "base" | "path", paths: readonly string[], recency: ReadonlyMap<string, number>): number {
  return scoreFrom(info.chars[k]!, info.intraIns[k]!, info.interIns[k]!, recency.get(paths[info.idx[k]!]!), source, info.start[k] === 0, info.interLft2[k]! > 0);
}

/**
 * The score of a match with `chars` characters matched exactly, letters inserted within
 * and between terms, the file's place among the recents, and whether it starts the base
 * name (base names) or a term starts a word (paths).
 */
export function scoreFrom(
  chars: number, intraIns: number, interIns: number, recent: number | undefined, source: "base" | "path", atStart: boolean, wordStart: boolean,
): number {
  let score = chars - intraIns - interIns + recencyBonus(recent);
  if (source === "base" && atStart) score += BASE_PREFIX_BONUS;
  if (source === "path") score += (wordStart ? PATH_BOUNDARY_BONUS : 0) - PATH_SOURCE_PENALTY;
  return score;
}

export interface Scored {
  /** The matcher's facts of the kept matches, in the order of the index. */
  info: uFuzzy.Info;
  scores: number[];
}

/**
 * The matches that can be among the `limit` best, with their scores. The matcher's facts
 * are the costly part, so they are gathered best bound first: a match's score is at most
 * its bound (every character of the query matched, the prefix bonus when its name starts
 * with the query's first character, its recency), and once `limit` matches score more than
 * any bound left, the rest cannot reach the rows.
 */
function scoreBest(
  needle: string, source: "base" | "path", idxs: readonly number[], haystack: readonly string[], paths: readonly string[],
  recency: ReadonlyMap<string, number>, limit: number,
): Scored {
  const terms = fuzzyMatcher.split(needle);
  const maxChars = terms.reduce((sum, term) => sum + term.length, 0);
  // The first character of a term is matched exactly, and an ASCII letter or digit only
  // matches itself in either case; a quoted term or another character keeps the bonus.
  const first = /^[a-z0-9]/.test(terms[0] ?? "") ? terms[0]!.charCodeAt(0) : -1;
  const judgeStart = source === "base" && first >= 0;
  const sourceBound = source === "base" ? BASE_PREFIX_BONUS : PATH_BOUNDARY_BONUS - PATH_SOURCE_PENALTY;
  const bounds = new Map<number, number[]>();
  for (let i = 0; i < idxs.length; i++) {
    const at = idxs[i]!;
    let bound = maxChars + sourceBound;
    if (recency.size > 0) bound += recencyBonus(recency.get(paths[at]!));
    if (judgeStart) {
      const c = haystack[at]!.charCodeAt(0);
      if ((c >= 65 && c <= 90 ? c + 32 : c) !== first) bound -= BASE_PREFIX_BONUS;
    }
    const tier = bounds.get(bound);
    if (tier) tier.push(i);
    else bounds.set(bound, [i]);
  }

  const infos: uFuzzy.Info[] = [];
  const scores = new Float64Array(idxs.length);
  const gathered: number[] = [];
  // Where each gathered match's facts are: which info, and where in it.
  const infoOf = new Int32Array(idxs.length).fill(-1);
  const atOf = new Int32Array(idxs.length);
  let cut = -Infinity;
  let batch: number[] = [];
  const gather = () => {
    if (batch.length === 0) return;
    batch.sort((a, b) => a - b);
    // The matcher's facts of a part are those of the same matches in the whole.
    const info = fuzzyMatcher.info(batch.map((i) => idxs[i]!), haystack as string[], needle);
    for (let k = 0; k < batch.length; k++) {
      const score = scoreOf(info, k, source, paths, recency);
      infoOf[batch[k]!] = infos.length;
      atOf[batch[k]!] = k;
      scores[batch[k]!] = score;
      gathered.push(score);
    }
    infos.push(info);
    batch = [];
    if (gathered.length >= limit) cut = Float64Array.from(gathered).sort()[gathered.length - limit]!;
  };
  for (const bound of [...bounds.keys()].sort((a, b) => b - a)) {
    if (bound < cut) break;
    const tier = bounds.get(bound)!;
    for (const i of tier) batch.push(i);
    if (gathered.length + batch.length >= limit) gather();
  }
  gather();

  // The kept matches in the order of the index, as the matcher gave them.
  const kept: number[] = [];
  for (let i = 0; i < idxs.length; i++) if (infoOf[i]! >= 0 && scores[i]! >= cut) kept.push(i);
  const part: Record<string, unknown[]> = {};
  for (const key of Object.keys(infos[0] ?? {})) {
    const values = new Array<unknown>(kept.length);
    for (let k = 0; k < kept.length; k++) values[k] = (infos[infoOf[kept[k]!]!] as unknown as Record<string, unknown[]>)[key]![atOf[kept[k]!]!];
    part[key] = values;
  }
  return { info: part as unknown as uFuzzy.Info, scores: kept.map((i) => scores[i]!) };
}
