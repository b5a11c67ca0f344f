// What a query asks of a name, read off the matcher's own rules so that a name can be
// passed over, or taken, without running the matcher's regular expression on it.
import { fuzzyMatcher } from "./fuzzyMatcher";

const PLAIN_TERM = /^[a-z0-9]+$/;
const RUNS = /\d+|\D+/g;

/**
 * A run of letters or of digits within a term, as the matcher reads it: matched from its
 * first character, as it is (digits, one or two letters) or with one typo after that
 * character: a swap of two neighbours (three letters on), an extra letter, digit or
 * apostrophe (four on), one left out or replaced by one of those (five on).
 */
export interface Run {
  codes: number[];
  swap: boolean;
  insert: boolean;
  omitOrReplace: boolean;
  /** A match with a typo may not have the first letter twice at its start (the matcher prefers the second). */
  notDoubled: boolean;
}

export interface QueryPlan {
  /** The matcher's terms (lower case), as character codes. */
  terms: number[][];
  /** The same terms as typed, case kept, as the matcher splits them to count case matches; null past their end. */
  cased: (number[] | null)[];
  /** Letters (bit `c - 97`) and digits (bit `d`) every match holds. */
  letters: number;
  digits: number;
  /** Per run of five letters or more: its letters of which a match may lack one (a typo). */
  lenient: number[];
  /** The one term of a one-term query: a name holding it as it is matches. */
  literal: number[] | null;
  /** The runs of every term; a name matches only where each run matches somewhere. */
  runs: Run[];
  /** One term of one run: a name matches exactly where that run does. */
  single: boolean;
  /** Per term: whether its runs forgive no typo (digits, one or two letters), so that it matches only as it is. */
  exactTerms: boolean[];
}

/**
 * The typos the matcher forgives in a run after its first character: none in digits or in
 * one or two letters, a swap from three letters, an extra character from four, one left
 * out or replaced from five.
 */
export function runTypos(run: string): Pick<Run, "swap" | "insert" | "omitOrReplace"> {
  const n = /^\d/.test(run) ? 0 : run.length;
  return { swap: n >= 3, insert: n >= 4, omitOrReplace: n >= 5 };
}

const codes = (text: string) => Array.from(text, (c) => c.charCodeAt(0));
const bit = (c: number) => 1 << (c - 97);

/**
 * The plan of `needle`, or null when a term is more than lower-case ASCII letters and
 * digits (quotes, apostrophes, other characters), whose matching is left to the matcher.
 * Runs of one or two letters, runs of digits and the first letter of every run are
 * matched exactly; runs of three or four letters forgive only a swap or an extra letter,
 * so every letter is there; longer runs also forgive one letter left out or replaced.
 */
export function planQuery(needle: string): QueryPlan | null {
  const terms = fuzzyMatcher.split(needle);
  if (terms.length === 0 || !terms.every((t) => PLAIN_TERM.test(t))) return null;
  const cased = fuzzyMatcher.split(needle, true);
  let letters = 0;
  let digits = 0;
  const lenient: number[] = [];
  const runs: Run[] = [];
  const exactTerms: boolean[] = [];
  for (const term of terms) {
    const first = runs.length;
    for (const run of term.match(RUNS)!) {
      const digitRun = /^\d/.test(run);
      runs.push({ codes: codes(run), ...runTypos(run), notDoubled: !digitRun && run.length >= 4 && run[0] !== run[1] });
      if (digitRun || run.length < 5) {
        for (const c of run) {
          const code = c.charCodeAt(0);
          if (digitRun) digits |= 1 << (code - 48);
          else letters |= bit(code);
        }
        continue;
      }
      // The first letter is exact; after it, a letter there twice keeps one if the other
      // is the typo; of those there once, one may be missing.
      letters |= bit(run.charCodeAt(0));
      const seen = new Map<string, number>();
      for (const c of run.slice(1)) seen.set(c, (seen.get(c) ?? 0) + 1);
      let once = 0;
      for (const [c, count] of seen) {
        if (count > 1) letters |= bit(c.charCodeAt(0));
        else once |= bit(c.charCodeAt(0));
      }
      lenient.push(once);
    }
    exactTerms.push(runs.slice(first).every((r) => !r.swap));
  }
  return {
    terms: terms.map(codes),
    cased: terms.map((_, j) => (cased[j] === undefined ? null : codes(cased[j]!))),
    letters,
    digits,
    lenient: lenient.map((once) => once & ~letters),
    literal: terms.length === 1 ? codes(terms[0]!) : null,
    runs,
    single: terms.length === 1 && runs.length === 1,
    exactTerms,
  };
}

/**
 * Per term of the plan: where the term is one run of letters that forgives an extra
 * letter, that run forgiving every typo but that one; null for other terms. A name the
 * term does not occur in as it is, and this run does not match, can only match the term
 * with a letter inserted, which the matcher counts against the match.
 */
export function runsWithoutInsert(plan: QueryPlan): (Run | null)[] {
  const out: (Run | null)[] = [];
  let r = 0;
  for (const term of plan.terms) {
    const runs = String.fromCharCode(...term).match(RUNS)!.length;
    const run = plan.runs[r]!;
    out.push(runs === 1 && run.insert && run.codes[0]! >= 97 ? { ...run, insert: false } : null);
    r += runs;
  }
  return out;
}

/** Whether `run` matches somewhere in name `bytes[from..end)`. */
export function runMatchesIn(run: Run, bytes: Uint8Array, from: number, end: number): boolean {
  return runMatches(run, bytes, from, end);
}

/** At most one bit of `missing` set. */
const atMostOne = (missing: number) => (missing & (missing - 1)) === 0;

/** Whether name `i` can match: it holds every letter and digit the plan needs, less one typo per long run. */
export function mayMatch(plan: QueryPlan, letters: number, digits: number): boolean {
  if ((letters & plan.letters) !== plan.letters || (digits & plan.digits) !== plan.digits) return false;
  const { lenient } = plan;
  for (let i = 0; i < lenient.length; i++) if (!atMostOne(lenient[i]! & ~letters)) return false;
  return true;
}

/**
 * Whether every run of the plan matches somewhere in name `bytes[from..end)`, each on its
 * own: for a plan of one run, whether the name matches.
 */
export function runsMatch(plan: QueryPlan, bytes: Uint8Array, from: number, end: number): boolean {
  const { runs } = plan;
  for (let i = 0; i < runs.length; i++) if (!runMatches(runs[i]!, bytes, from, end)) return false;
  return true;
}

const fold = (b: number) => (b >= 65 && b <= 90 ? b + 32 : b);
/** What the matcher lets stand for a typed letter, or come in as an extra one. */
const isWordChar = (b: number) => (b >= 97 && b <= 122) || (b >= 65 && b <= 90) || (b >= 48 && b <= 57) || b === 39;

/** Whether `codes[at..)` is `bytes[p..)` (letters in either case), all within `end`. */
function restIs(codes: readonly number[], at: number, bytes: Uint8Array, p: number, end: number): boolean {
  if (p + codes.length - at > end) return false;
  for (let k = at; k < codes.length; k++, p++) if (fold(bytes[p]!) !== codes[k]) return false;
  return true;
}

function runMatches(run: Run, bytes: Uint8Array, from: number, end: number): boolean {
  const c = run.codes;
  const n = c.length;
  const typo = run.swap || run.insert || run.omitOrReplace;
  const first = c[0]!;
  const firstUpper = first >= 97 ? first - 32 : first;
  for (let p = from; p < end; p++) {
    const b = bytes[p]!;
    if (b !== first && b !== firstUpper) continue;
    // The first place where the name and the run part is where the one typo is: an
    // earlier one would leave the name and the run apart there too.
    let k = 1;
    while (k < n && p + k < end && fold(bytes[p + k]!) === c[k]) k++;
    if (k === n) return true;
    if (!typo || (run.notDoubled && p + 1 < end && fold(bytes[p + 1]!) === c[0])) continue;
    const at = p + k;
    const here = at < end ? bytes[at]! : -1;
    if (run.swap && k + 1 < n && c[k] !== c[k + 1] && here >= 0 && fold(here) === c[k + 1] && at + 1 < end && fold(bytes[at + 1]!) === c[k] && restIs(c, k + 2, bytes, at + 2, end)) return true;
    if (run.insert && here >= 0 && isWordChar(here) && restIs(c, k, bytes, at + 1, end)) return true;
    if (run.omitOrReplace && (restIs(c, k + 1, bytes, at, end) || (here >= 0 && isWordChar(here) && restIs(c, k + 1, bytes, at + 1, end)))) return true;
  }
  return false;
}

/**
 * Whether a name may match a query of one run of letters, `run` and one letter more,
 * whatever that letter is: the longer run forgives more typos than `run` did, so its
 * matches are not all among `run`'s, but each holds `run` itself with at most one typo
 * of the kinds the longer run forgives (a swap with the new letter being an extra
 * letter before the run's last, the new letter left out or replaced being `run` as it is).
 */
export function oneMoreMayMatch(run: readonly number[], letters: number, bytes: Uint8Array, from: number, end: number, mask: number): boolean {
  if ((letters & mask) !== mask) return false;
  const typos = runTypos("a".repeat(run.length + 1));
  return runMatches({ codes: run as number[], swap: typos.swap, insert: typos.insert || typos.swap, omitOrReplace: typos.omitOrReplace, notDoubled: false }, bytes, from, end);
}

/** The letters a match of `run` and one letter more surely holds: all of `run`'s while the longer run may lack none. */
export function oneMoreLetters(run: readonly number[]): number {
  if (runTypos("a".repeat(run.length + 1)).omitOrReplace) return bit(run[0]!);
  let letters = 0;
  for (const c of run) letters |= bit(c);
  return letters;
}
