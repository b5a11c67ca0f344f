// Ranks one index for query after query, as they are typed: a query that lengthens one
// ranked a moment ago is matched among that one's matches only.
import { narrows } from "./queryNarrowing";
import { matchFiles, rankMatched, type FileMatch, type Matched, type RankInput } from "./fuzzyRanking";
import { PackedIndex, rankPacked } from "./packedRanking";

/** How many recent queries' matches are kept to narrow the next one with. */
const KEPT_MATCHES = 8;

/**
 * The one-character queries ranked ahead in quiet moments: the first key of most
 * queries, and the costliest to rank, since most names hold the character.
 */
const AHEAD_QUERIES = "abcdefghijklmnopqrstuvwxyz0123456789";
/**
 * How many rows of each are ranked ahead: the rows asked for (50) with room for the
 * recent files (up to 50) among them, whose places change with the recents.
 */
const AHEAD_ROWS = 120;

export class FileRanker {
  private index: RankInput = { paths: [], bases: [] };
  private kept: Matched[] = [];
  private packed: PackedIndex | null = null;
  /** Each name's position by its path, for the rows ranked ahead; null until they are, false where paths repeat. */
  private positions: Map<string, number> | null | false = null;
  /** Per one-character query ranked ahead: its best matches with no recents, best first, as positions. */
  private ahead = new Map<string, Int32Array>();

  /**
   * `packed`: each index is packed as it is set, which costs a moment and memory once and
   * makes every query cheaper; worth it where the index is ranked query after query
   * apart from the page (the ranking worker).
   */
  constructor(private readonly pack = false) {}

  setIndex(index: RankInput): void {
    this.index = index;
    this.kept = [];
    this.forgetAhead();
    this.packed = this.pack ? new PackedIndex(index) : null;
  }

  /** The index as the one set before without the positions `removed` (ascending), and the names after them new. */
  changeIndex(index: RankInput, removed: readonly number[]): void {
    const before = this.packed;
    this.index = index;
    this.kept = [];
    this.forgetAhead();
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

  private forgetAhead(): void {
    this.positions = null;
    this.ahead = new Map();
  }

  /**
   * Ranks the next one-character query ahead (when packing), so that its key finds its
   * rows nearly ready; false once none is left for this index.
   */
  rankAhead(): boolean {
    if (this.packed === null || this.ahead.size === AHEAD_QUERIES.length || this.positions === false) return false;
    if (this.positions === null) {
      const { paths } = this.index;
      const positions = new Map(paths.map((p, i) => [p, i] as const));
      // A path twice leaves a recent file's position unknown: such an index ranks every match.
      this.positions = positions.size === paths.length ? positions : false;
      if (this.positions === false) return false;
    }
    const query = AHEAD_QUERIES[this.ahead.size]!;
    // The matches of a one-character query are most of the index: not worth keeping for the next.
    const kept = this.kept;
    const rows = this.rank(query, [], AHEAD_ROWS);
    this.kept = kept;
    const positions = this.positions;
    this.ahead.set(query, Int32Array.from(rows, (m) => positions.get(m.path)!));
    return this.ahead.size < AHEAD_QUERIES.length;
  }

  /**
   * What a one-character query ranked ahead can match and reach the rows: its best
   * matches with no recents, less the recent files, and the recent files that match.
   * Recents move only their own files' scores, so every other match is still beaten
   * by at least `limit` of those (when that many are left); null when not so.
   */
  private aheadMatched(needle: string, recents: readonly string[], limit: number): Matched | null {
    const best = this.ahead.get(needle);
    if (best === undefined || !this.positions || this.packed === null) return null;
    const recent = new Set<number>();
    for (const path of recents) {
      const at = this.positions.get(path);
      if (at !== undefined) recent.add(at);
    }
    const others = Array.from(best).filter((at) => !recent.has(at));
    // Fewer rows than were ranked ahead are every match there is.
    if (others.length < limit && best.length >= AHEAD_ROWS) return null;
    const recentMatches = recent.size === 0 ? [] : this.packed.filter(this.index.bases, needle, [...recent].sort((a, b) => a - b), "base");
    const idxs = [...others, ...recentMatches].sort((a, b) => a - b);
    return { needle, source: "base", idxs, baseIdxs: idxs, pathIdxs: null };
  }

  get size(): number {
    return this.index.paths.length;
  }

  /** The `limit` best files for `query`; `recents` newest first. */
  rank(query: string, recents: readonly string[], limit: number): FileMatch[] {
    const needle = query.trim();
    if (needle === "" || this.index.paths.length === 0 || limit <= 0) return [];
    const matched = this.aheadMatched(needle, recents, limit) ?? this.matched(needle);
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
