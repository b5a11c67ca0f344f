// The names of an index packed for the ranking worker's quick tests: one byte per
// character (ASCII as it is, anything else one byte that no query character equals), the
// letters and digits each name holds as bits, and each name's place in the matcher's
// plain alphabetical order. Built when an index arrives, and carried over as files come and
// go, so each query only reads them.

/** Stands for a character outside ASCII: never a letter, a digit, or equal to a query's character. */
export const OTHER = 0xff;

export interface PackedNames {
  /** Name `i` is `bytes[offsets[i]]` up to `bytes[offsets[i + 1]]`, one byte per UTF-16 code unit. */
  bytes: Uint8Array;
  offsets: Int32Array;
  /** Bit `c - 97` for each letter `c` (either case) in the name. */
  letters: Int32Array;
  /** Bit `d` for each digit `d` in the name. */
  digits: Uint16Array;
  /** Each name's place when sorted as the matcher orders equal matches: by code units, then by position. */
  rank: Int32Array;
  /** The name at each place: `order[rank[i]] === i`. */
  order: Int32Array;
}

/** A change of an index: the positions of the names before it that are gone (ascending), the rest kept in order and the new ones after them. */
export interface NamesChange {
  before: PackedNames;
  removed: readonly number[];
}

/**
 * Packs `names`. Given `change`, the alphabetical order is carried over from the packing
 * before it, the names kept in it and the new ones merged in, rather than sorting every
 * name again: an index changes each time files come and go.
 */
export function packNames(names: readonly string[], change?: NamesChange): PackedNames {
  const count = names.length;
  const offsets = new Int32Array(count + 1);
  for (let i = 0; i < count; i++) offsets[i + 1] = offsets[i]! + names[i]!.length;
  const bytes = new Uint8Array(offsets[count]!);
  const letters = new Int32Array(count);
  const digits = new Uint16Array(count);
  for (let i = 0; i < count; i++) {
    const name = names[i]!;
    let at = offsets[i]!;
    let ls = 0;
    let ds = 0;
    for (let k = 0; k < name.length; k++) {
      const c = name.charCodeAt(k);
      if (c >= 128) {
        bytes[at++] = OTHER;
        continue;
      }
      bytes[at++] = c;
      if (c >= 97 && c <= 122) ls |= 1 << (c - 97);
      else if (c >= 65 && c <= 90) ls |= 1 << (c - 65);
      else if (c >= 48 && c <= 57) ds |= 1 << (c - 48);
    }
    letters[i] = ls;
    digits[i] = ds;
  }
  const order = change ? carriedOrder(names, change) : sortedOrder(names, 0, count);
  const rank = new Int32Array(count);
  for (let k = 0; k < count; k++) rank[order[k]!] = k;
  return { bytes, offsets, letters, digits, rank, order };
}

// The matcher breaks its last ties by plain string comparison and then keeps the order
// of the index, so this order is that one over every name at once.
const before = (names: readonly string[], a: number, b: number) => {
  const x = names[a]!;
  const y = names[b]!;
  return x < y || (x === y && a < b);
};

function sortedOrder(names: readonly string[], from: number, to: number): Int32Array {
  const sorted = Array.from({ length: to - from }, (_, i) => from + i).sort((a, b) => {
    const x = names[a]!;
    const y = names[b]!;
    return x < y ? -1 : x > y ? 1 : a - b;
  });
  return Int32Array.from(sorted);
}

/** The order of `names` from the order before `change`: the kept names keep their order among themselves. */
function carriedOrder(names: readonly string[], { before: old, removed }: NamesChange): Int32Array {
  const oldCount = old.order.length;
  // Where each name before the change is now; -1 when it is gone.
  const now = new Int32Array(oldCount);
  for (let i = 0, r = 0; i < oldCount; i++) {
    if (r < removed.length && removed[r] === i) {
      now[i] = -1;
      r++;
    } else now[i] = i - r;
  }
  const kept = oldCount - removed.length;
  const added = sortedOrder(names, kept, names.length);
  const order = new Int32Array(names.length);
  let k = 0;
  let a = 0;
  for (let o = 0; o < oldCount; o++) {
    const at = now[old.order[o]!]!;
    if (at < 0) continue;
    while (a < added.length && before(names, added[a]!, at)) order[k++] = added[a++]!;
    order[k++] = at;
  }
  while (a < added.length) order[k++] = added[a++]!;
  return order;
}

export const isLetterOrDigit = (b: number) => (b >= 97 && b <= 122) || (b >= 65 && b <= 90) || (b >= 48 && b <= 57);
const isLetter = (b: number) => (b >= 97 && b <= 122) || (b >= 65 && b <= 90);
const isDigit = (b: number) => b >= 48 && b <= 57;

/** The matcher's boundary inside a word: a letter then a digit, a digit then a letter, or lower then upper case. */
export const isWordJoint = (left: number, right: number) =>
  (isLetter(left) && isDigit(right)) || (isDigit(left) && isLetter(right)) || (left >= 97 && left <= 122 && right >= 65 && right <= 90);

/**
 * Where `term` (lower-case ASCII letters and digits, as codes) next occurs in name
 * `bytes[from..end)`, letters in either case; -1 when it does not.
 */
export function findFolded(bytes: Uint8Array, from: number, end: number, term: readonly number[]): number {
  const last = end - term.length;
  const first = term[0]!;
  const firstUpper = first >= 97 ? first - 32 : first;
  outer: for (let p = from; p <= last; p++) {
    const b = bytes[p]!;
    if (b !== first && b !== firstUpper) continue;
    for (let k = 1; k < term.length; k++) {
      const t = term[k]!;
      const c = bytes[p + k]!;
      if (c !== t && (t < 97 || c !== t - 32)) continue outer;
    }
    return p;
  }
  return -1;
}

/** Whether `codes` (any UTF-16 code units) occur exactly, case and all, in name `bytes[from..end)`. */
export function containsExactly(bytes: Uint8Array, from: number, end: number, codes: readonly number[]): boolean {
  if (codes.some((c) => c >= 128)) return false;
  const last = end - codes.length;
  outer: for (let p = from; p <= last; p++) {
    for (let k = 0; k < codes.length; k++) if (bytes[p + k] !== codes[k]) continue outer;
    return true;
  }
  return false;
}
