// Ranks one index for query after query, as they are typed: a query that lengthens one
// ranked a moment ago is matched among that one's matches only.
import { narrows } from "./queryNarrowing";
import { matchFiles, rankMatched, type FileMatch, type Matched, type RankInput } from "./fuzzyRanking";

/** How many recent queries' matches are kept to narrow the next one with. */
const KEPT_MATCHES = 8;

export class FileRanker {
  private index: RankInput = { paths: [], bases: [] };
  private kept: Matched[] = [];

  setIndex(index: RankInput): void {
    this.index = index;
    this.kept = [];
  }

  get size(): number {
    return this.index.paths.length;
  }

  /** The `limit` best files for `query`; `recents` newest first. */
  rank(query: string, recents: readonly string[], limit: number): FileMatch[] {
    const needle = query.trim();
    if (needle === "" || this.index.paths.length === 0 || limit <= 0) return [];
    const matched = this.matched(needle);
    return rankMatched(matched, this.index, new Map(recents.map((p, i) => [p, i] as const)), limit);
  }

  private matched(needle: string): Matched {
    const known = this.kept.find((m) => m.needle === needle);
    if (known) return known;
    // Of the earlier queries it narrows, the one with the fewest matches is the cheapest to look within.
    let earlier: Matched | null = null;
    for (const m of this.kept) if (narrows(m.needle, needle) && (earlier === null || matchCount(m) < matchCount(earlier))) earlier = m;
    const matched = matchFiles(needle, this.index, earlier);
    this.kept = [matched, ...this.kept].slice(0, KEPT_MATCHES);
    return matched;
  }
}

const matchCount = (m: Matched) => m.baseIdxs.length + (m.pathIdxs?.length ?? 0);
