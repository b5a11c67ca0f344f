// When a longer query can only match names the shorter one matched, so that its matches
// are looked for among those alone.
import { fuzzyMatcher } from "./fuzzyMatcher";
import { runTypos } from "./queryPlan";

// Quotes make exact terms and an apostrophe starts a contraction: both change how the
// rest of the query is read. Letters outside ASCII may change length in lower case.
const PLAIN = /^[\x20-\x7e]*$/;
const READ_APART = /["']/;
const RUNS = /\d+|\D+/g;

/**
 * Whether every name matching `next` also matches `earlier`. So it is when `next` only
 * lengthens the last term of `earlier` or adds terms after it, and the lengthened run of
 * letters forgives no typo the shorter one did not (a run of three forgives only a swap and
 * one of four also an extra letter, so "buxton" matches "butto" and not "butt"). Digits are
 * matched exactly.
 */
export function narrows(earlier: string, next: string): boolean {
  if (!PLAIN.test(earlier) || !PLAIN.test(next) || READ_APART.test(earlier) || READ_APART.test(next)) return false;
  const before = fuzzyMatcher.split(earlier);
  const after = fuzzyMatcher.split(next);
  if (before.length === 0 || after.length < before.length) return false;
  const last = before.length - 1;
  for (let j = 0; j < last; j++) if (before[j] !== after[j]) return false;
  const grown = after[last]!;
  const term = before[last]!;
  if (!grown.startsWith(term)) return false;
  const runs = term.match(RUNS)!;
  const run = runs[runs.length - 1]!;
  const grownRun = grown.match(RUNS)![runs.length - 1]!;
  if (grownRun === run || /^\d/.test(run)) return true;
  const was = runTypos(run);
  const now = runTypos(grownRun);
  return (!now.swap || was.swap) && (!now.insert || was.insert) && (!now.omitOrReplace || was.omitOrReplace);
}
