// Which characters of a changed line pair differ, for highlighting inside the lines.
import DiffMatchPatch from "diff-match-patch";

export type WordSegment = { kind: "eq" | "add" | "del"; text: string };

/** Longer lines are shown without word highlighting: the character diff grows too slow for them. */
export const WORD_DIFF_MAX_CHARS = 400;

let engine: DiffMatchPatch | null = null;

/** The segments of the pair, or null when either line is too long. */
export function wordDiff(oldText: string, newText: string): WordSegment[] | null {
  if (oldText.length > WORD_DIFF_MAX_CHARS || newText.length > WORD_DIFF_MAX_CHARS) return null;
  if (oldText === newText) return oldText === "" ? [] : [{ kind: "eq", text: oldText }];
  engine ??= new DiffMatchPatch();
  const diffs = engine.diff_main(oldText, newText);
  engine.diff_cleanupSemantic(diffs);
  return diffs.map(([op, text]) => ({ kind: op === 0 ? "eq" : op > 0 ? "add" : "del", text }));
}
