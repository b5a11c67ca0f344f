// The fuzzy matcher quick open ranks file names with.
import uFuzzy from "@leeoniya/ufuzzy";

/** One typo (a swap, a missing, an extra or a wrong character) inside a term is forgiven. */
export const fuzzyMatcher = new uFuzzy({ intraMode: 1, intraIns: 1 });
