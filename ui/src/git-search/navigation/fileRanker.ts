// Ranks one index for query after query, as they are typed: a query that lengthens one
// ranked a moment ago is matched among that one's matches only.
import { narrows } from "./queryNarrowing";
import { matchFiles, plainFilter, rankMatched, type FileMatch, type Matched, type NameFilter, type RankInput } from "./fuzzyRanking";
import { filterOneInto, filterOneMore, PackedIndex, rankPacked } from "./packedRanking";
import { fuzzyMatcher } from "./fuzzyMatcher";
import { LetterPairs } from "./letterPairs";
import { planQuery } from "./queryPlan";

const NO_RECENCY: ReadonlyMap<string, number> = new Map();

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

/**
 * The rows of every one-character query ranked ahead, as the ranking worker hands them
 * to the page: `rows` holds each query's positions in turn, `ends[k]` is where query k's end.
 */
export interface AheadRows {
  queries: string;
  rows: Int32Array;
  ends: Int32Array;
}

export class FileRanker {
  private index: RankInput = { paths: [], bases: [] };
  private kept: Matched[] = [];
  private packed: PackedIndex | null = null;
  /** Each name's position by its path, for the rows ranked ahead; null until they are, false where paths repeat. */
  private positions: Map<string, number> | null | false = null;
  /** Per one-character query ranked ahead: its best matches with no recents, best first, as positions. */
  private ahead = new Map<string, Int32Array>();
  /** The positions of the recent files last asked for, where `positions` is not kept. */
  private recentAt: { recents: readonly string[]; at: Set<number> } | null = null;
  /** The last query ranked of one run of letters, and the names a query one letter longer can match, found in a quiet moment after it. */
  private lastRun: string | null = null;
  private oneMore: { run: string; idxs: number[]; read: number } | null = null;
  /** The names holding each pair of letters, built in quiet moments (when packing). */
  private pairs: LetterPairs | null = null;
  /** Room for a one-character query's matches while ranking ahead. */
  private aheadMatches: Int32Array | null = null;
  /** How many names the last query's matching looked at: what narrowing and the quiet-time work spare a key. */
  private looked = 0;

  /**
   * `packed`: each index is packed as it is set, which costs a moment and memory once and
   * makes every query cheaper; worth it where the index is ranked query after query
   * apart from the page (the ranking worker).
   */
  constructor(private readonly pack = false) {}

  setIndex(index: RankInput): void {
    this.lastRun = null;
    this.oneMore = null;
    this.index = index;
    this.kept = [];
    this.forgetAhead();
    this.packed = this.pack ? new PackedIndex(index) : null;
    this.pairs = null;
  }

  /** The index as the one set before without the positions `removed` (ascending), and the names after them new. */
  changeIndex(index: RankInput, removed: readonly number[]): void {
    this.lastRun = null;
    this.oneMore = null;
    const before = this.packed;
    this.index = index;
    this.kept = [];
    this.forgetAhead();
    this.packed = before ? new PackedIndex(index, { before, removed }) : null;
    this.pairs = null;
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
    this.lastRun = null;
  }

  private forgetAhead(): void {
    this.positions = null;
    this.recentAt = null;
    this.ahead = new Map();
    this.aheadMatches = null;
  }

  /** The rows ranked ahead, once every one-character query has been; null before. */
  aheadRows(): AheadRows | null {
    if (this.ahead.size < AHEAD_QUERIES.length) return null;
    const ends = new Int32Array(AHEAD_QUERIES.length);
    let total = 0;
    for (let k = 0; k < AHEAD_QUERIES.length; k++) ends[k] = total += this.ahead.get(AHEAD_QUERIES[k]!)!.length;
    const rows = new Int32Array(total);
    for (let k = 0; k < AHEAD_QUERIES.length; k++) rows.set(this.ahead.get(AHEAD_QUERIES[k]!)!, k === 0 ? 0 : ends[k - 1]!);
    return { queries: AHEAD_QUERIES, rows, ends };
  }

  /**
   * Takes rows ranked ahead elsewhere over an index of these very `paths` (another
   * ranker's `aheadRows`), so that one-character queries are answered from them; false,
   * taking nothing, when this ranker's index is another one.
   */
  adoptAhead(paths: readonly string[], ahead: AheadRows): boolean {
    if (paths !== this.index.paths || ahead.ends.length !== ahead.queries.length) return false;
    const rows = new Map<string, Int32Array>();
    for (let k = 0; k < ahead.queries.length; k++) {
      const best = ahead.rows.subarray(k === 0 ? 0 : ahead.ends[k - 1]!, ahead.ends[k]!);
      if (best.some((at) => at < 0 || at >= paths.length)) return false;
      rows.set(ahead.queries[k]!, best);
    }
    this.ahead = rows;
    return true;
  }

  /**
   * Finds the recent files' positions before a first key asks for them, where no map of
   * every path's position is kept (a ranker that took its rows ranked ahead elsewhere).
   */
  prepareRecents(recents: readonly string[]): void {
    if (this.ahead.size > 0) this.recentPositions(recents);
  }

  private recentPositions(recents: readonly string[]): Set<number> {
    const recent = new Set<number>();
    if (this.positions) {
      for (const path of recents) {
        const at = this.positions.get(path);
        if (at !== undefined) recent.add(at);
      }
      return recent;
    }
    if (recents.length === 0) return recent;
    const known = this.recentAt;
    if (known && known.recents.length === recents.length && known.recents.every((p, i) => p === recents[i])) return known.at;
    const wanted = new Set(recents);
    const { paths } = this.index;
    if (wanted.size > 0) for (let i = 0; i < paths.length; i++) if (wanted.has(paths[i]!)) recent.add(i);
    this.recentAt = { recents: [...recents], at: recent };
    return recent;
  }

  /**
   * Ranks two one-character queries from the rows ranked ahead, without recents and with
   * `recents` (and a file of the index, so that some are), and forgets them: a first key
   * then finds that ranking's code compiled and its recent files found.
   */
  warmUpAhead(recents: readonly string[]): void {
    const some = recents.length > 0 ? recents : this.index.paths.slice(0, 1);
    for (const [query, withRecents] of [["s", []], ["e", some]] as const) {
      if (this.answersAhead(query, withRecents, 50)) this.rank(query, withRecents, 50);
    }
  }

  /** Whether `query`'s rows come from those ranked ahead, with no matching over the index. */
  answersAhead(query: string, recents: readonly string[], limit: number): boolean {
    const needle = query.trim();
    return needle.length === 1 && limit > 0 && this.aheadOthers(needle, recents, limit) !== null;
  }

  /**
   * Ranks the next one-character query ahead (when packing), so that its key finds its
   * rows nearly ready; false once none is left for this index.
   */
  rankAhead(): boolean {
    if (this.packed === null || this.ahead.size === AHEAD_QUERIES.length || this.positions === false) return false;
    const { paths } = this.index;
    if (this.positions === null) {
      const positions = new Map<string, number>();
      for (let i = 0; i < paths.length; i++) positions.set(paths[i]!, i);
      // A path twice leaves a recent file's position unknown: such an index ranks every match.
      this.positions = positions.size === paths.length ? positions : false;
      if (this.positions === false) return false;
    }
    const query = AHEAD_QUERIES[this.ahead.size]!;
    // The matches of a one-character query are most of the index: they go into one array
    // kept for every such query and are not kept for the next, so ranking ahead leaves
    // little garbage.
    this.aheadMatches ??= new Int32Array(paths.length);
    const idxs = filterOneInto(this.packed.bases, query, this.aheadMatches);
    const ranked = idxs && rankPacked({ needle: query, source: "base", idxs }, this.index, this.packed.bases, NO_RECENCY, AHEAD_ROWS);
    const rows = ranked ?? this.rankForgotten(query, AHEAD_ROWS);
    const positions = this.positions;
    const best = new Int32Array(rows.length);
    for (let k = 0; k < rows.length; k++) best[k] = positions.get(rows[k]!.path)!;
    this.ahead.set(query, best);
    if (this.ahead.size < AHEAD_QUERIES.length) return true;
    this.aheadMatches = null;
    return false;
  }

  /** Ranks `query` without keeping its matches for the next, or readying the next key for it. */
  private rankForgotten(query: string, limit: number): FileMatch[] {
    const { kept, lastRun } = this;
    const rows = this.rank(query, [], limit);
    this.kept = kept;
    this.lastRun = lastRun;
    return rows;
  }

  /**
   * What a one-character query ranked ahead can match and reach the rows: its best
   * matches with no recents, less the recent files, and the recent files that match.
   * Recents move only their own files' scores, so every other match is still beaten
   * by at least `limit` of those (when that many are left); null when not so.
   */
  private aheadMatched(needle: string, recents: readonly string[], limit: number): Matched | null {
    const found = this.aheadOthers(needle, recents, limit);
    if (found === null) return null;
    const { others, recent } = found;
    const filter = this.countedFilter();
    const recentMatches = recent.size === 0 ? [] : filter(this.index.bases, needle, [...recent].sort((a, b) => a - b), "base");
    const idxs = [...others, ...recentMatches].sort((a, b) => a - b);
    return { needle, source: "base", idxs, baseIdxs: idxs, pathIdxs: null };
  }

  /** The best matches ranked ahead for `needle` less the recent files, and the recent files' positions; null when they cannot fill the rows. */
  private aheadOthers(needle: string, recents: readonly string[], limit: number): { others: number[]; recent: Set<number> } | null {
    const best = this.ahead.get(needle);
    if (best === undefined) return null;
    const recent = this.recentPositions(recents);
    const others: number[] = [];
    for (const at of best) if (!recent.has(at)) others.push(at);
    // Fewer rows than were ranked ahead are every match there is.
    if (others.length < limit && best.length >= AHEAD_ROWS) return null;
    return { others, recent };
  }

  /**
   * Finds, after a query of one run of letters, the names a query one letter longer can
   * match, a slice of names at a time: the next key then looks among those alone where
   * the query it lengthens forgives fewer typos and so cannot narrow it. False: nothing
   * left to do.
   */
  prepareOneMore(): boolean {
    const run = this.lastRun;
    if (this.packed === null || run === null) return false;
    // A second key's matches are known from the pairs of letters.
    if (run.length === 1 && this.pairs?.ready) return false;
    const count = this.packed.bases.letters.length;
    if (this.oneMore?.run !== run) this.oneMore = { run, idxs: [], read: 0 };
    const more = this.oneMore;
    if (more.read === count) return false;
    const to = Math.min(count, more.read + ONE_MORE_PER_STEP);
    filterOneMore(this.packed.bases, run, more.read, to, more.idxs);
    more.read = to;
    return true;
  }

  /**
   * Reads the next slice of names into the pairs of letters they hold (when packing), so
   * that a two-letter query needs no matching; false once done for this index.
   */
  preparePairs(): boolean {
    if (this.packed === null) return false;
    this.pairs ??= new LetterPairs(this.packed.bases);
    return this.pairs.step();
  }

  get size(): number {
    return this.index.paths.length;
  }

  /** How many names the last query ranked was matched against, in all. */
  get lastLooked(): number {
    return this.looked;
  }

  private countedFilter(): NameFilter {
    const filter = this.packed?.filter ?? plainFilter;
    return (names, needle, within, source, baseMatches) => {
      this.looked += within ? within.length : names.length;
      return filter(names, needle, within, source, baseMatches);
    };
  }

  /** The `limit` best files for `query`; `recents` newest first. */
  rank(query: string, recents: readonly string[], limit: number): FileMatch[] {
    const needle = query.trim();
    if (needle === "" || this.index.paths.length === 0 || limit <= 0) return [];
    this.looked = 0;
    const matched = this.aheadMatched(needle, recents, limit) ?? this.matched(needle);
    const terms = fuzzyMatcher.split(needle);
    // Whether base names or only paths matched: the next key may match base names.
    this.lastRun = terms.length === 1 && ONE_RUN.test(terms[0]!) ? terms[0]! : null;
    const recency = new Map(recents.map((p, i) => [p, i] as const));
    const names = this.packed?.of(matched.source);
    const packed = names ? rankPacked(matched, this.index, names, recency, limit) : null;
    return packed ?? rankMatched(matched, this.index, recency, limit);
  }

  /**
   * The base names to look for `needle`'s among: those found for the query one letter
   * shorter, when `needle` lengthens it and they are fewer than `earlier`'s matches; null
   * where that does not apply.
   */
  private oneMoreWithin(needle: string, earlier: Matched | null): number[] | null {
    const more = this.oneMore;
    if (more === null || this.packed === null || more.read < this.packed.bases.letters.length) return null;
    if (earlier !== null && matchCount(earlier) <= more.idxs.length) return null;
    const terms = fuzzyMatcher.split(needle);
    if (terms.length !== 1 || terms[0]!.length !== more.run.length + 1 || !terms[0]!.startsWith(more.run) || !ONE_RUN.test(terms[0]!)) return null;
    return more.idxs;
  }

  /** The base names a query of two letters matches: those holding the pair; null for another query, or before the pairs are known, or when none holds it. */
  private matchedPair(needle: string): Matched | null {
    if (this.pairs === null || needle.length > 8) return null;
    const literal = planQuery(needle)?.literal;
    if (!literal || literal.length !== 2 || !literal.every((c) => c >= 97 && c <= 122)) return null;
    const holding = this.pairs.holding(literal[0]!, literal[1]!);
    if (holding === null || holding.length === 0) return null;
    const baseIdxs = Array.from(holding);
    return { needle, source: "base", idxs: baseIdxs, baseIdxs, pathIdxs: null };
  }

  private matched(needle: string): Matched {
    const known = this.kept.find((m) => m.needle === needle);
    if (known) return known;
    const paired = this.matchedPair(needle);
    if (paired) {
      this.kept = [paired, ...this.kept].slice(0, KEPT_MATCHES);
      return paired;
    }
    // Of the earlier queries it narrows, the one with the fewest matches is the cheapest to look within.
    let earlier: Matched | null = null;
    for (const m of this.kept) if (narrows(m.needle, needle) && (earlier === null || matchCount(m) < matchCount(earlier))) earlier = m;
    const matched = matchFiles(needle, this.index, earlier, this.countedFilter(), this.oneMoreWithin(needle, earlier) ?? undefined);
    this.kept = [matched, ...this.kept].slice(0, KEPT_MATCHES);
    return matched;
  }
}

const ONE_RUN = /^[a-z]+$/;
/** Names read per quiet step for the next key: well under a millisecond's work on a plain machine. */
const ONE_MORE_PER_STEP = 2000;

const matchCount = (m: Matched) => m.baseIdxs.length + (m.pathIdxs?.length ?? 0);
