// A hunk's lines as the viewer shows them: numbered rows inline, paired rows side by
// side, the changed pairs that get word highlighting, and the cut of very long diffs.
import type { GitDiffHunk, GitDiffLine } from "../../../contracts/git";

/** Lines shown before the viewer asks whether to show all. */
export const DIFF_LINE_LIMIT = 5000;

/** git's "\ No newline at end of file", which the backend hands on as a context line. */
export const isEndOfFileMarker = (line: GitDiffLine): boolean => line.kind === "ctx" && line.content.startsWith("\n\\");

/** A line's text without its ending. */
export const lineText = (content: string): string => content.replace(/\r?\n$/, "");

export interface ShownLine {
  kind: GitDiffLine["kind"];
  text: string;
  /** The file ends on this line without a newline. */
  noNewline: boolean;
}

/** The hunk's lines without end-of-file markers, each marker folded into the line it follows. */
export function shownLines(lines: readonly GitDiffLine[]): ShownLine[] {
  const out: ShownLine[] = [];
  for (const line of lines) {
    if (isEndOfFileMarker(line)) {
      if (out.length > 0) out[out.length - 1]!.noNewline = true;
      continue;
    }
    out.push({ kind: line.kind, text: lineText(line.content), noNewline: false });
  }
  return out;
}

export interface InlineRow extends ShownLine {
  oldNo: number | null;
  newNo: number | null;
  /** The other line of an equal-length del/add pair, for word highlighting; null otherwise. */
  partner: string | null;
}

/** Spans [start, end) of a del run directly followed by an add run, with the add run's end. */
function changeRuns(lines: readonly ShownLine[]): { delStart: number; addStart: number; end: number }[] {
  const runs = [];
  let i = 0;
  while (i < lines.length) {
    if (lines[i]!.kind === "ctx") {
      i += 1;
      continue;
    }
    const delStart = i;
    while (i < lines.length && lines[i]!.kind === "del") i += 1;
    const addStart = i;
    while (i < lines.length && lines[i]!.kind === "add") i += 1;
    runs.push({ delStart, addStart, end: i });
  }
  return runs;
}

export function inlineRows(hunk: GitDiffHunk): InlineRow[] {
  const lines = shownLines(hunk.lines);
  let oldNo = hunk.old_start;
  let newNo = hunk.new_start;
  const rows: InlineRow[] = lines.map((line) => {
    if (line.kind === "ctx") return { ...line, oldNo: oldNo++, newNo: newNo++, partner: null };
    if (line.kind === "del") return { ...line, oldNo: oldNo++, newNo: null, partner: null };
    return { ...line, oldNo: null, newNo: newNo++, partner: null };
  });
  for (const { delStart, addStart, end } of changeRuns(lines)) {
    const dels = addStart - delStart;
    if (dels === 0 || dels !== end - addStart) continue;
    for (let k = 0; k < dels; k++) {
      rows[delStart + k]!.partner = rows[addStart + k]!.text;
      rows[addStart + k]!.partner = rows[delStart + k]!.text;
    }
  }
  return rows;
}

export interface SideCell extends ShownLine {
  no: number;
}

export interface SideRow {
  left: SideCell | null;
  right: SideCell | null;
  /** Both sides are an equal-length pair and get word highlighting. */
  words: boolean;
}

export function sideBySideRows(hunk: GitDiffHunk): SideRow[] {
  const lines = shownLines(hunk.lines);
  let oldNo = hunk.old_start;
  let newNo = hunk.new_start;
  const rows: SideRow[] = [];
  let i = 0;
  for (const run of [...changeRuns(lines), { delStart: lines.length, addStart: lines.length, end: lines.length }]) {
    for (; i < run.delStart; i++) {
      rows.push({ left: { ...lines[i]!, no: oldNo++ }, right: { ...lines[i]!, no: newNo++ }, words: false });
    }
    const dels = lines.slice(run.delStart, run.addStart);
    const adds = lines.slice(run.addStart, run.end);
    const words = dels.length > 0 && dels.length === adds.length;
    for (let k = 0; k < Math.max(dels.length, adds.length); k++) {
      rows.push({
        left: k < dels.length ? { ...dels[k]!, no: oldNo++ } : null,
        right: k < adds.length ? { ...adds[k]!, no: newNo++ } : null,
        words,
      });
    }
    i = run.end;
  }
  return rows;
}

export interface ShownHunk {
  /** The hunk's place in the file, which its actions use (always the whole hunk). */
  index: number;
  hunk: GitDiffHunk;
}

/** The number of lines a diff shows, end-of-file markers left out. */
export const shownLineCount = (hunks: readonly GitDiffHunk[]): number =>
  hunks.reduce((sum, h) => sum + h.lines.filter((l) => !isEndOfFileMarker(l)).length, 0);

/**
 * The hunks to show when at most `limit` lines may be: hunks in order while lines remain,
 * the one that crosses the limit cut to its first lines, later ones left out.
 */
export function limitHunks(hunks: readonly GitDiffHunk[], limit: number): { shown: ShownHunk[]; total: number; cut: boolean } {
  const total = shownLineCount(hunks);
  if (total <= limit) return { shown: hunks.map((hunk, index) => ({ index, hunk })), total, cut: false };
  const shown: ShownHunk[] = [];
  let left = limit;
  for (let index = 0; index < hunks.length && left > 0; index++) {
    const hunk = hunks[index]!;
    let end = 0;
    let taken = 0;
    while (end < hunk.lines.length && (taken < left || isEndOfFileMarker(hunk.lines[end]!))) {
      if (!isEndOfFileMarker(hunk.lines[end]!)) taken += 1;
      end += 1;
    }
    shown.push({ index, hunk: end === hunk.lines.length ? hunk : { ...hunk, lines: hunk.lines.slice(0, end) } });
    left -= taken;
  }
  return { shown, total, cut: true };
}

/** The hunk header as shown: libgit2's own line when it has one, else built from the ranges. */
export function hunkTitle(hunk: GitDiffHunk): string {
  return hunk.header.startsWith("@@")
    ? hunk.header.replace(/\r?\n$/, "")
    : `@@ -${hunk.old_start},${hunk.old_lines} +${hunk.new_start},${hunk.new_lines} @@`;
}

/** One row of a diff body as the virtualised list shows it: a hunk's header or one of its lines. */
export type BodyItem<Row> = { kind: "hunk"; index: number; hunk: GitDiffHunk } | { kind: "line"; hunkIndex: number; row: Row };

/** The rows of the shown hunks in order, each hunk's header first. */
export function bodyItems<Row>(shown: readonly ShownHunk[], rowsOf: (hunk: GitDiffHunk) => Row[]): BodyItem<Row>[] {
  const items: BodyItem<Row>[] = [];
  for (const { index, hunk } of shown) {
    items.push({ kind: "hunk", index, hunk });
    for (const row of rowsOf(hunk)) items.push({ kind: "line", hunkIndex: index, row });
  }
  return items;
}
