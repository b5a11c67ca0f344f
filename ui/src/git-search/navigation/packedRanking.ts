// Quick open's matching and ranking over packed names: the same matches and the same rows
// as the matcher's plain way (fuzzyRanking), with less of the matcher's work. A name that
// lacks a letter every match holds is passed over, and one that holds a one-term query as
// it is, the terms of a longer one as they are and in order, or matches a one-word query
// by the matcher's own rules for a typo, is taken: only the names left meet the matcher's
// regular expression. The matcher's costly facts are gathered only for the matches that
// can still reach the rows.
import type uFuzzy from "@leeoniya/ufuzzy";
import { fuzzyMatcher } from "./fuzzyMatcher";
import { orderScored, scoreFrom, scoreOf, type FileMatch, type Matched, type NameFilter, type RankInput } from "./fuzzyRanking";
import { containsExactly, findFolded, isLetterOrDigit, isWordJoint, OTHER, packNames, type PackedNames } from "./packedNames";
import { mayMatch, oneMoreLetters, oneMoreMayMatch, planQuery, runMatchesIn, runsMatch, runsWithoutInsert, type QueryPlan, type Run } from "./queryPlan";

/**
 * An index's names packed: the base names at once; the paths, which only a query that no
 * base name matches needs, when `packPaths` is called (until then those queries are
 * filtered and ranked the plain way).
 */
export class PackedIndex {
  readonly bases: PackedNames;
  private packedPaths: PackedNames | null = null;
  private folders: Folders | null = null;

  /** `change`: what changed from the index `before` packed, whose packing is then carried over. */
  constructor(private readonly index: RankInput, change?: { before: PackedIndex; removed: readonly number[] }) {
    this.bases = packNames(index.bases, change && { before: change.before.bases, removed: change.removed });
    const paths = change?.before.packedPaths;
    if (paths) {
      this.packedPaths = packNames(index.paths, { before: paths, removed: change.removed });
      this.folders = foldersOf(index.paths);
    }
  }

  packPaths(): void {
    if (this.packedPaths) return;
    this.packedPaths = packNames(this.index.paths);
    this.folders = foldersOf(this.index.paths);
  }

  of(source: "base" | "path"): PackedNames | null {
    return source === "base" ? this.bases : this.packedPaths;
  }

  /** Filters as the matcher does, over these names where they are packed. */
  readonly filter: NameFilter = (names, needle, within, source, baseMatches) => {
    const packed = this.of(source);
    if (!packed) return fuzzyMatcher.filter(names as string[], needle, within as number[] | undefined) ?? [];
    if (source === "path" && baseMatches && this.folders) {
      const byFolder = filterByFolder(this.folders, needle, within, baseMatches);
      if (byFolder) return byFolder;
    }
    return filterPacked(names, packed, needle, within);
  };
}

/** The paths' folders, each once, and the folder of each path (-1: none). */
interface Folders {
  names: string[];
  packed: PackedNames;
  of: Int32Array;
}

function foldersOf(paths: readonly string[]): Folders {
  const ids = new Map<string, number>();
  const names: string[] = [];
  const of = new Int32Array(paths.length);
  for (let i = 0; i < paths.length; i++) {
    const path = paths[i]!;
    const slash = path.lastIndexOf("/");
    if (slash < 0) {
      of[i] = -1;
      continue;
    }
    const folder = path.slice(0, slash);
    let id = ids.get(folder);
    if (id === undefined) {
      id = names.length;
      ids.set(folder, id);
      names.push(folder);
    }
    of[i] = id;
  }
  return { names, packed: packNames(names), of };
}

/**
 * The paths (all, or those of `within`) that a one-term query matches, from the files
 * whose base names it matches and the folders it matches, each folder looked at once:
 * the matcher's term holds only letters, digits and apostrophes, so its match never
 * spans a "/". Null for other queries.
 */
function filterByFolder(folders: Folders, needle: string, within: readonly number[] | undefined, baseMatches: readonly number[]): number[] | null {
  const plan = planQuery(needle);
  if (plan === null || plan.terms.length !== 1) return null;
  const matched = new Uint8Array(folders.names.length);
  for (const f of filterPacked(folders.names, folders.packed, needle)) matched[f] = 1;
  const byBase = new Set(baseMatches);
  const { of } = folders;
  const paths: number[] = [];
  const count = within ? within.length : of.length;
  for (let k = 0; k < count; k++) {
    const at = within ? within[k]! : k;
    const folder = of[at]!;
    if ((folder >= 0 && matched[folder] === 1) || byBase.has(at)) paths.push(at);
  }
  return paths;
}

/** The positions in `names` (all, or those of `within`) that match `needle`, ascending. */
export function filterPacked(names: readonly string[], packed: PackedNames, needle: string, within?: readonly number[]): number[] {
  const plan = planQuery(needle);
  if (plan === null) return fuzzyMatcher.filter(names as string[], needle, within as number[] | undefined) ?? [];
  const { bytes, offsets, letters, digits } = packed;
  const taken: number[] = [];
  const unsure: number[] = [];
  const count = within ? within.length : names.length;
  // A query of one letter or digit matches the names holding it: their bits say so.
  if (plan.literal !== null && plan.literal.length === 1) {
    for (let k = 0; k < count; k++) {
      const at = within ? within[k]! : k;
      if ((letters[at]! & plan.letters) === plan.letters && (digits[at]! & plan.digits) === plan.digits) taken.push(at);
    }
    return taken;
  }
  for (let k = 0; k < count; k++) {
    const at = within ? within[k]! : k;
    if (!mayMatch(plan, letters[at]!, digits[at]!)) continue;
    const from = offsets[at]!;
    const end = offsets[at + 1]!;
    if (plan.literal !== null && findFolded(bytes, from, end, plan.literal) >= 0) taken.push(at);
    else if (runsMatch(plan, bytes, from, end)) (plan.single || (plan.literal === null && termsInOrder(plan.terms, bytes, from, end)) ? taken : unsure).push(at);
  }
  if (unsure.length === 0) return taken;
  const matched = fuzzyMatcher.filter(names as string[], needle, unsure) ?? [];
  if (taken.length === 0) return matched;
  // Both ascending: merged, so is the whole.
  const all = new Array<number>(taken.length + matched.length);
  let i = 0;
  let j = 0;
  for (let k = 0; k < all.length; k++) all[k] = j >= matched.length || (i < taken.length && taken[i]! < matched[j]!) ? taken[i++]! : matched[j++]!;
  return all;
}

/**
 * The names (positions, ascending) among which every match of a query of one run of
 * letters, `run` (lower case) and one letter more, is, whatever that letter is: of the
 * names from `from` to `to` (all by default), added to `into`.
 */
export function filterOneMore(packed: PackedNames, run: string, from = 0, to = packed.letters.length, into: number[] = []): number[] {
  const codes = Array.from(run, (c) => c.charCodeAt(0));
  const mask = oneMoreLetters(codes);
  const { bytes, offsets, letters } = packed;
  for (let at = from; at < to; at++) {
    if (oneMoreMayMatch(codes, letters[at]!, bytes, offsets[at]!, offsets[at + 1]!, mask)) into.push(at);
  }
  return into;
}

/**
 * The names that a query of one letter or digit matches, written into `into` (as long as
 * the names) rather than into a new array, ascending, as `filterPacked` finds them; null
 * for any other query.
 */
export function filterOneInto(packed: PackedNames, needle: string, into: Int32Array): Int32Array | null {
  const plan = planQuery(needle);
  if (plan === null || plan.literal === null || plan.literal.length !== 1 || into.length < packed.letters.length) return null;
  const { letters, digits } = packed;
  let taken = 0;
  for (let at = 0; at < letters.length; at++) {
    if ((letters[at]! & plan.letters) === plan.letters && (digits[at]! & plan.digits) === plan.digits) into[taken++] = at;
  }
  return into.subarray(0, taken);
}

/**
 * Whether the terms occur as they are, in order, in name `bytes[from..end)`: then the
 * matcher's expression matches it, each term's exact form being one it takes and any
 * characters between terms but a line break (a character outside ASCII might be one).
 */
function termsInOrder(terms: readonly number[][], bytes: Uint8Array, from: number, end: number): boolean {
  let p = from;
  for (let j = 0; j < terms.length; j++) {
    const at = findFolded(bytes, p, end, terms[j]!);
    if (at < 0) return false;
    if (j > 0) {
      for (let q = p; q < at; q++) {
        const b = bytes[q]!;
        if (b === 10 || b === 13 || b === OTHER) return false;
      }
    }
    p = at + terms[j]!.length;
  }
  return true;
}

/*
 * The rows are the matches in the order of this key, best first: the score, then the
 * matcher's own order (most characters matched exactly, fewest letters inserted within
 * terms, most terms at word bounds, fewest characters between terms, earliest start, most
 * terms in the case typed, the name by code units) and last the index. Each match's key
 * has a bound read from the packed name alone: where the query's terms occur in it as
 * typed, at which bounds, where its first letter first is. Matches are taken by bound,
 * best first, and the matcher's facts are gathered for them until the rows hold matches
 * whose keys beat every bound left. Most names of a common first word meet their bound,
 * so their ties are settled by their alphabetical place with no facts gathered for them.
 * Reading those bounds costs too, so matches are first put in tiers by a rougher bound
 * of their score (every character matched, the start bonus when the name starts with the
 * query's first character) and a tier is read only once the matches before it cannot
 * fill the rows.
 */
const KEY_FIELDS = 8;

/** Above this the key's fields do not fit their bits and the plain way ranks. */
const MAX_TERMS = 15;
const MAX_TERM_CHARS = 1000;
const START_CAP = 4095;
const BETWEEN_CAP = 4095;

interface Bucket {
  /** The bound of every member but its place: score, characters, letters inserted within terms, terms at bounds (halves), characters between terms, start, case matches. */
  score: number;
  rest: number;
  chars: number;
  inserted: number;
  bounded: number;
  between: number;
  start: number;
  cases: number;
  places: Int32Array;
  /** While a tier is read: how many of its members this bucket takes, and where it is among the buckets they go to. */
  adding: number;
  slot: number;
}

const NO_PLACES = new Int32Array(0);

/** The `limit` best files of what `filterPacked` found; null where the plain way must rank (see fuzzyRanking). */
export function rankPacked(
  matched: Pick<Matched, "needle" | "source"> & { idxs: ArrayLike<number> }, index: RankInput, packed: PackedNames, recency: ReadonlyMap<string, number>, limit: number,
): FileMatch[] | null {
  const { needle, source, idxs } = matched;
  if (idxs.length === 0 || limit <= 0) return [];
  const plan = planQuery(needle);
  if (plan === null || plan.terms.length > MAX_TERMS || plan.terms.some((t) => t.length > MAX_TERM_CHARS)) return null;
  const haystack = (source === "base" ? index.bases : index.paths) as string[];

  // The gathered matches' keys, field by field (each field larger is better).
  const keys: number[] = [];
  const infos: uFuzzy.Info[] = [];
  const infoAt: number[] = [];
  const gatheredIdx: number[] = [];
  const scores: number[] = [];
  let best: number[] = [];
  const kth = () => (gatheredIdx.length >= limit ? best[limit - 1]! : -1);
  const beats = (g: number, bound: readonly number[]) => {
    for (let f = 0; f < KEY_FIELDS; f++) {
      const d = keys[g * KEY_FIELDS + f]! - bound[f]!;
      if (d !== 0) return d > 0;
    }
    return false;
  };
  const gather = (batch: number[]) => {
    batch.sort((a, b) => a - b);
    const info = fuzzyMatcher.info(batch, haystack, needle);
    for (let k = 0; k < batch.length; k++) {
      const at = info.idx[k]!;
      const score = scoreOf(info, k, source, index.paths, recency);
      const g = gatheredIdx.length;
      gatheredIdx.push(at);
      scores.push(score);
      infoAt.push(infos.length * 0x100000 + k);
      keys.push(
        score, info.chars[k]!, -info.intraIns[k]!, info.terms[k]! + info.interLft2[k]! + 0.5 * info.interLft1[k]!,
        -info.interIns[k]!, -info.start[k]!, info.cases[k]!, -packed.rank[at]!,
      );
      best.push(g);
    }
    infos.push(info);
    best = best.sort((a, b) => compareKeys(keys, b, a)).slice(0, limit);
  };

  const tiers = roughTiers(plan, source, idxs, packed, index.paths, recency);
  const byKey: BucketsByKey = new Map();
  const withoutInsert = runsWithoutInsert(plan);
  let buckets: Bucket[] = [];
  const bound = new Array<number>(KEY_FIELDS).fill(0);
  let tier = 0;
  for (;;) {
    // A tier is read before any bucket that might not bound its matches.
    while (tier < tiers.length && (buckets.length === 0 || buckets[0]!.score <= tiers[tier]!.score)) {
      const cut = kth();
      if (cut >= 0 && keys[cut * KEY_FIELDS]! > tiers[tier]!.score) {
        tier = tiers.length;
        break;
      }
      readBounds(plan, withoutInsert, source, tiers[tier++]!.members, packed, index.paths, recency, byKey);
      buckets = [...byKey.values()].flatMap((byInserted) => [...byInserted.values()].flatMap((inner) => [...inner.values()])).filter((b) => b.places.length > 0);
      // In the order of the key's fields: score, characters, letters inserted, then the rest.
      buckets.sort((a, b) => b.score - a.score || b.chars - a.chars || a.inserted - b.inserted || b.rest - a.rest);
    }
    const bucket = buckets.shift();
    if (bucket === undefined) break;
    bound[0] = bucket.score;
    bound[1] = bucket.chars;
    bound[2] = -bucket.inserted;
    bound[3] = bucket.bounded / 2;
    bound[4] = -bucket.between;
    bound[5] = -bucket.start;
    bound[6] = bucket.cases;
    const places = bucket.places.sort();
    bucket.places = NO_PLACES;
    let next = 0;
    let beaten = false;
    while (next < places.length) {
      bound[7] = -places[next]!;
      const cut = kth();
      // Every later member of this bucket, every later bucket and every tier not read
      // yet is bounded below this one.
      if (cut >= 0 && beats(cut, bound)) {
        beaten = true;
        break;
      }
      const size = Math.max(limit - gatheredIdx.length, Math.min(1024, Math.max(32, gatheredIdx.length >> 1)));
      const batch: number[] = [];
      for (const end = Math.min(places.length, next + size); next < end; next++) batch.push(packed.order[places[next]!]!);
      gather(batch);
    }
    if (beaten) break;
  }

  // The rows' matches, in the order of the index as the matcher gives its facts.
  const rows = best.map((g) => g).sort((a, b) => gatheredIdx[a]! - gatheredIdx[b]!);
  const part: Record<string, unknown[]> = {};
  for (const key of Object.keys(infos[0] ?? {})) {
    part[key] = rows.map((g) => (infos[Math.floor(infoAt[g]! / 0x100000)] as unknown as Record<string, unknown[]>)[key]![infoAt[g]! % 0x100000]);
  }
  return orderScored({ info: part as unknown as uFuzzy.Info, scores: rows.map((g) => scores[g]!) }, haystack, needle, source, index.paths, limit);
}

function compareKeys(keys: readonly number[], a: number, b: number): number {
  for (let f = 0; f < KEY_FIELDS; f++) {
    const d = keys[a * KEY_FIELDS + f]! - keys[b * KEY_FIELDS + f]!;
    if (d !== 0) return d;
  }
  return 0;
}

const startsWith = (bytes: Uint8Array, from: number, end: number, code: number) =>
  from < end && (bytes[from] === code || (code >= 97 && bytes[from] === code - 32));

/** The matches by the rough bound of their score, best first. */
function roughTiers(
  plan: QueryPlan, source: "base" | "path", idxs: ArrayLike<number>, packed: PackedNames, paths: readonly string[],
  recency: ReadonlyMap<string, number>,
): { score: number; members: ArrayLike<number> }[] {
  const { bytes, offsets } = packed;
  const chars = plan.terms.reduce((sum, term) => sum + term.length, 0);
  const first = plan.terms[0]![0]!;
  // Most matches are not recent files, and their rough bound is one of two: those
  // starting with the query's first letter from the front, the others from the back.
  const split = new Int32Array(idxs.length);
  let atStart = 0;
  let elsewhere = idxs.length;
  const recent = new Map<number, number[]>();
  for (let i = 0; i < idxs.length; i++) {
    const at = idxs[i]!;
    const start = startsWith(bytes, offsets[at]!, offsets[at + 1]!, first);
    const rank = recency.size > 0 ? recency.get(paths[at]!) : undefined;
    if (rank === undefined) {
      if (start) split[atStart++] = at;
      else split[--elsewhere] = at;
      continue;
    }
    const score = scoreFrom(chars, 0, 0, rank, source, start, true);
    const tier = recent.get(score);
    if (tier) tier.push(at);
    else recent.set(score, [at]);
  }
  const tiers: { score: number; members: ArrayLike<number> }[] = [...recent].map(([score, members]) => ({ score, members }));
  if (atStart > 0) tiers.push({ score: scoreFrom(chars, 0, 0, undefined, source, true, true), members: split.subarray(0, atStart) });
  if (elsewhere < idxs.length) tiers.push({ score: scoreFrom(chars, 0, 0, undefined, source, false, true), members: split.subarray(elsewhere) });
  return tiers.sort((a, b) => b.score - a.score);
}

/** The buckets by score, then letters inserted, then the rest. */
type BucketsByKey = Map<number, Map<number, Map<number, Bucket>>>;

/**
 * Reads the bound of each of `members` and adds it to its bucket of `byKey`.
 * `withoutInsert`: per term, its run forgiving all but an extra letter (see `runsWithoutInsert`).
 */
function readBounds(
  plan: QueryPlan, withoutInsert: readonly (Run | null)[], source: "base" | "path", members: ArrayLike<number>, packed: PackedNames,
  paths: readonly string[], recency: ReadonlyMap<string, number>, byKey: BucketsByKey,
): void {
  const { bytes, offsets } = packed;
  const { terms, cased } = plan;
  const first = terms[0]![0]!;
  const firstUpper = first >= 97 ? first - 32 : first;
  // The buckets the members go to, and which of those each member goes to.
  const touched: Bucket[] = [];
  const slots = new Int32Array(members.length);
  for (let i = 0; i < members.length; i++) {
    const at = members[i]!;
    const from = offsets[at]!;
    const end = offsets[at + 1]!;
    // The first term starts with its first letter as typed, in either case.
    let start = 0;
    while (from + start < end && bytes[from + start] !== first && bytes[from + start] !== firstUpper) start++;
    let chars = 0;
    let inserted = 0;
    let bounded = 0;
    let cases = 0;
    let boundary = false;
    let between = 0;
    const known = from + start < end ? placesOfMatch(plan, bytes, from, end, from + start) : null;
    for (let j = 0; j < terms.length && !known; j++) {
      const term = terms[j]!;
      const typed = cased[j];
      if (typed && containsExactly(bytes, from, end, typed)) cases++;
      let p = findFolded(bytes, from, end, term);
      if (p < 0) {
        // Matched with a typo: with a letter inserted, where no other typo will do.
        const run = withoutInsert[j];
        if (run && !runMatchesIn(run, bytes, from, end)) inserted++;
        continue;
      }
      chars += term.length;
      // The best a term can count at any of its places: a word start (2 halves) or a
      // joint within a word (1), and 2 more when it also ends at one.
      let most = 0;
      while (p >= 0 && most < 4) {
        const left = p === from ? -1 : bytes[p - 1]!;
        const before = left < 0 || !isLetterOrDigit(left) ? 2 : isWordJoint(left, bytes[p]!) ? 1 : 0;
        if (before === 2) boundary = true;
        const e = p + term.length;
        const after = e === end || !isLetterOrDigit(bytes[e]!) || isWordJoint(bytes[e - 1]!, bytes[e]!);
        most = Math.max(most, before + (before > 0 && after ? 2 : 0));
        p = findFolded(bytes, p + 1, end, term);
      }
      bounded += most;
    }
    if (known) {
      for (const term of terms) chars += term.length;
      bounded = known.halves;
      boundary = known.wordStart;
      between = known.between;
      cases = known.cases;
    } else {
      for (let j = 1; j < terms.length; j++) between += fewestBetween(plan, j, bytes, from, end);
    }
    start = Math.min(start, START_CAP);
    between = Math.min(between, BETWEEN_CAP);
    // A term matched with a letter inserted may end a character later than the fewest
    // between terms allow for: each such letter may take one of those characters.
    between = Math.max(0, between - inserted);
    const rank = recency.size > 0 ? recency.get(paths[at]!) : undefined;
    // Reckoned as the score is, so that rounding keeps it at or above the score.
    const score = scoreFrom(chars, inserted, between, rank, source, start === 0, boundary);
    const rest = ((((chars * 64 + bounded) * (BETWEEN_CAP + 1) + (BETWEEN_CAP - between)) * (START_CAP + 1)) + (START_CAP - start)) * 64 + cases;
    let byInserted = byKey.get(score);
    if (!byInserted) byKey.set(score, (byInserted = new Map()));
    let inner = byInserted.get(inserted);
    if (!inner) byInserted.set(inserted, (inner = new Map()));
    let bucket = inner.get(rest);
    if (!bucket) inner.set(rest, (bucket = { score, rest, chars, inserted, bounded, between, start, cases, places: NO_PLACES, adding: 0, slot: 0 }));
    if (bucket.adding++ === 0) {
      bucket.slot = touched.length;
      touched.push(bucket);
    }
    slots[i] = bucket.slot;
  }
  // Each bucket's places grow once, by as many as it takes: most members of a common
  // character's tier share a few buckets, and a place a member leaves no garbage.
  const filled = new Int32Array(touched.length);
  for (let b = 0; b < touched.length; b++) {
    const bucket = touched[b]!;
    const grown = new Int32Array(bucket.places.length + bucket.adding);
    grown.set(bucket.places);
    filled[b] = bucket.places.length;
    bucket.places = grown;
    bucket.adding = 0;
  }
  for (let i = 0; i < members.length; i++) {
    const b = slots[i]!;
    touched[b]!.places[filled[b]!++] = packed.rank[members[i]!]!;
  }
}

/**
 * The matcher's match of the terms, where it is sure to take each term as typed at the
 * first place it can: the first term as typed at `first`, where its first character
 * first is (no match starts before it, and there the term as typed is tried before any
 * typo), and each term after it at the first place after the term before where it can
 * start (where a term that forgives no typo occurs, or where the first character of one
 * that does is), there as typed too, with no line break between (the characters between
 * terms are any but those). Then the terms at bounds (halves, as `readBounds` counts
 * them), whether one starts a word, the characters between terms and the terms in the
 * case typed are the match's own; null where not so.
 */
function placesOfMatch(
  plan: QueryPlan, bytes: Uint8Array, from: number, end: number, first: number,
): { halves: number; wordStart: boolean; between: number; cases: number } | null {
  const { terms, exactTerms, cased } = plan;
  let halves = 0;
  let cases = 0;
  let wordStart = false;
  let between = 0;
  let after = from;
  for (let j = 0; j < terms.length; j++) {
    const term = terms[j]!;
    let p: number;
    if (j === 0) p = first;
    else if (exactTerms[j]) p = findFolded(bytes, after, end, term);
    else p = placeOf(term, false, bytes, end, after);
    if (p < 0 || !startsFolded(bytes, p, end, term)) return null;
    for (let q = after; q < p && j > 0; q++) {
      const b = bytes[q]!;
      if (b === 10 || b === 13 || b === OTHER) return null;
    }
    if (j > 0) between += p - after;
    const left = p === from ? -1 : bytes[p - 1]!;
    const before = left < 0 || !isLetterOrDigit(left) ? 2 : isWordJoint(left, bytes[p]!) ? 1 : 0;
    if (before === 2) wordStart = true;
    const e = p + term.length;
    const ends = e === end || !isLetterOrDigit(bytes[e]!) || isWordJoint(bytes[e - 1]!, bytes[e]!);
    halves += before + (before > 0 && ends ? 2 : 0);
    const typed = cased[j];
    if (typed && typed.length === term.length && containsExactly(bytes, p, e, typed)) cases++;
    after = e;
  }
  return { halves, wordStart, between, cases };
}

/** Whether `term` occurs as typed (letters in either case) at `p` of a name ending at `end`. */
function startsFolded(bytes: Uint8Array, p: number, end: number, term: readonly number[]): boolean {
  return findFolded(bytes, p, Math.min(end, p + term.length), term) === p;
}

/**
 * The fewest characters the matcher can leave between its matches of terms `j - 1` and
 * `j` in name `bytes[from..end)`, unless it inserts letters within a term, which the
 * score and the order count before the characters between terms. A term's match starts
 * where its first character is (or where the term occurs as it is, for a term that
 * forgives no typo), and one starting where the term occurs as it is ends with it or
 * before: the matcher tries a term as it is first, and the characters between terms
 * take any others.
 */
function fewestBetween(plan: QueryPlan, j: number, bytes: Uint8Array, from: number, end: number): number {
  const left = plan.terms[j - 1]!;
  const leftExact = plan.exactTerms[j - 1]!;
  const right = plan.terms[j]!;
  const rightExact = plan.exactTerms[j]!;
  let fewest = Infinity;
  // Each start of the right term against the latest end of a match of the left term
  // that can end by it.
  let latestEnd = -1;
  let q = placeOf(left, leftExact, bytes, end, from);
  for (let s = placeOf(right, rightExact, bytes, end, from); s >= 0; s = placeOf(right, rightExact, bytes, end, s + 1)) {
    while (q >= 0 && q + (leftExact ? left.length : 1) <= s) {
      latestEnd = Math.max(latestEnd, q + left.length);
      q = placeOf(left, leftExact, bytes, end, q + 1);
    }
    if (latestEnd < 0) continue;
    fewest = Math.min(fewest, Math.max(0, s - latestEnd));
    if (fewest === 0) return 0;
  }
  // Every name given matches, so some pair fits; were none found, nothing is bounded.
  return fewest === Infinity ? 0 : fewest;
}

/** The next place from `at` where a match of `term` can start: where it occurs (`exact`) or where its first character is. */
function placeOf(term: readonly number[], exact: boolean, bytes: Uint8Array, end: number, at: number): number {
  if (exact) return findFolded(bytes, at, end, term);
  const c = term[0]!;
  const upper = c >= 97 ? c - 32 : c;
  for (let p = at; p < end; p++) if (bytes[p] === c || bytes[p] === upper) return p;
  return -1;
}
