// The names holding each pair of letters side by side, in either case. A query of two
// letters forgives no typo, so its matches are exactly the names holding its pair: its
// key, the first the ranking worker is usually asked (the page answers first keys), reads
// them instead of matching every name. Built a slice at a time in quiet moments.
import type { PackedNames } from "./packedNames";

const LETTERS = 26;
/** Names read per step: well under a millisecond's work on a plain machine. */
const NAMES_PER_STEP = 2000;

/** The letter `b` stands for (0-25), either case; -1 for any other character. */
const letterOf = (b: number) => {
  const lower = b | 0x20;
  return lower >= 97 && lower <= 122 && (b <= 90 || b >= 97) ? lower - 97 : -1;
};

export class LetterPairs {
  /** Per pair, how many names hold it; then, once counted, where its names start in `names`. */
  private readonly starts = new Int32Array(LETTERS * LETTERS + 1);
  private names: Int32Array | null = null;
  /** While filling: where each pair's next name goes. */
  private fill: Int32Array | null = null;
  /** The last name that counted or filled each pair, so a name holding a pair twice goes in once. */
  private readonly lastName = new Int32Array(LETTERS * LETTERS).fill(-1);
  private counted = 0;
  private filled = 0;

  constructor(private readonly packed: PackedNames, private readonly namesPerStep = NAMES_PER_STEP) {}

  get ready(): boolean {
    return this.filled === this.packed.letters.length && this.names !== null;
  }

  /** Reads the next slice of names; false once every pair's names are known. */
  step(): boolean {
    const count = this.packed.letters.length;
    if (this.counted < count) {
      this.counted = this.visit(this.counted, Math.min(count, this.counted + this.namesPerStep), (pair) => this.starts[pair]!++);
      if (this.counted < count) return true;
      let total = 0;
      for (let pair = 0; pair < LETTERS * LETTERS; pair++) {
        const n = this.starts[pair]!;
        this.starts[pair] = total;
        total += n;
      }
      this.starts[LETTERS * LETTERS] = total;
      this.names = new Int32Array(total);
      this.fill = this.starts.slice(0, LETTERS * LETTERS);
      this.lastName.fill(-1);
      return true;
    }
    if (this.filled < count) {
      const names = this.names!;
      const fill = this.fill!;
      this.filled = this.visit(this.filled, Math.min(count, this.filled + this.namesPerStep), (pair, at) => {
        names[fill[pair]!++] = at;
      });
      if (this.filled === count) this.fill = null;
      return this.filled < count;
    }
    return false;
  }

  /** Calls `each` once per pair name `at` holds, for the names `from` to `to`; gives `to`. */
  private visit(from: number, to: number, each: (pair: number, at: number) => void): number {
    const { bytes, offsets } = this.packed;
    const lastName = this.lastName;
    for (let at = from; at < to; at++) {
      const end = offsets[at + 1]!;
      let left = -1;
      for (let p = offsets[at]!; p < end; p++) {
        const right = letterOf(bytes[p]!);
        if (left >= 0 && right >= 0) {
          const pair = left * LETTERS + right;
          if (lastName[pair] !== at) {
            lastName[pair] = at;
            each(pair, at);
          }
        }
        left = right;
      }
    }
    return to;
  }

  /** The names (positions, ascending) holding letters `a` then `b` (lower-case codes), once built; null before. */
  holding(a: number, b: number): Int32Array | null {
    if (!this.ready) return null;
    const pair = (a - 97) * LETTERS + (b - 97);
    return this.names!.subarray(this.starts[pair]!, this.starts[pair + 1]!);
  }
}
