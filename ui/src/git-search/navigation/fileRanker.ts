// Ranks one index for query after query, as they are typed: a query that lengthens one
// ranked a moment ago is matched among that one's matches only.
import { narrows } from "./queryNarrowing";
import { matchFiles, rankMatched, type FileMatch, type Matched, type RankInput } from "./fuzzyRanking";
import { PackedIndex, rankPacked } from "./packedRanking";

/** How many recent queries' matches are kept to narrow the next one with. */
const KEPT_MATCHES = 8;

export class FileRanker {
  private index: RankInput = { paths: [], bases: [] };
  private kept: Matched[] = [];
  private packed: PackedIndex | null = null;

  /**
   * `packed`: each index is packed as it is set, which costs a moment and memory once and
   * makes every query cheaper; worth it where the index is ranked query after query
   * apart from the page (the ranking worker).
   */
  constructor(private readonly pack = false) {}

  setIndex(index: RankInput): void {
    this.index = index;
    this.kept = [];
    this.packed = this.pack ? new PackedIndex(index) : null;
  }

  /** The index as the one set before without the positions `removed` (ascending), and the names after them new. */
  changeIndex(index: RankInput, removed: readonly number[]): void {
    const before = this.packed;
    this.index = index;
    this.kept = [];
    this.packed = before ? new PackedIndex(index, { before, removed }) : null;
  }

  /** Packs the paths too (when packing), for the queries no base name matches. */
  packPaths(): void {
    this.packed?.packPaths();
  }

  /**
   * Ranks a few queries made from a name of the index, as typed a key at a time (one
   * letter, a run cut short, a typo, a second word, one that only paths match), and
   * forgets them: the first keys typed then find the ranking's code already compiled by
   * the script engine, which otherwise compiles it while they wait.
   */
  warmUp(): void {
    const name = this.index.bases[this.index.bases.length >> 1] ?? "";
    const word = /[a-z]{5,}/i.exec(name)?.[0].toLowerCase();
    if (word === undefined) return;
    const typo = word[0]! + word[2]! + word[1]! + word.slice(3);
    for (const query of [word[0]!, word.slice(0, 2), word.slice(0, 3), word.slice(0, 4), typo, `${word} ${name.slice(-2)}`, `${word[0]}qzxj`]) {
      this.rank(query, [], 50);
    }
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
    const recency = new Map(recents.map((p, i) => [p, i] as const));
    const names = this.packed?.of(matched.source);
    const packed = names ? rankPacked(matched, this.index, names, recency, limit) : null;
    return packed ?? rankMatched(matched, this.index, recency, limit);
  }

  private matched(needle: string): Matched {
    const known = this.kept.find((m) => m.needle === needle);
    if (known) return known;
    // Of the earlier queries it narrows, the one with the fewest matches is the cheapest to look within.
    let earlier: Matched | null = null;
    for (const m of this.kept) if (narrows(m.needle, needle) && (earlier === null || matchCount(m) < matchCount(earlier))) earlier = m;
    const matched = matchFiles(needle, this.index, earlier, this.packed?.filter);
    this.kept = [matched, ...this.kept].slice(0, KEPT_MATCHES);
    return matched;
  }
}

const matchCount = (m: Matched) => m.baseIdxs.length + (m.pathIdxs?.length ?? 0);
