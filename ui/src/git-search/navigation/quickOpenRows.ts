// What quick open lists for an input: files of the hive, "@" symbols of the current
// file, or ":" a line of it.
import type { OutlineItem } from "../../contracts/codeNav";
import { baseName, parentOf } from "../../editor-files/treePaths";
import type { FileRanker } from "./fileRanker";
import { rankFileMatches, type FileMatch } from "./fuzzyRanking";
import type { QuickOpenIndex } from "./quickOpenStores";

export const QUICK_OPEN_ROW_LIMIT = 50;

export type QuickOpenMode = "files" | "symbols" | "lines";

export interface QuickOpenQuery {
  mode: QuickOpenMode;
  inner: string;
  placeholder: string;
}

export interface FileRow {
  kind: "file";
  id: string;
  path: string;
  base: string;
  dir: string;
  ranges: number[];
  rangeSource: "base" | "path";
  score: number;
}
export interface LineRow {
  kind: "line";
  id: string;
  line: number;
  column: number;
  label: string;
}
export interface SymbolRow {
  kind: "symbol";
  id: string;
  name: string;
  line: number;
  column: number;
  symbolKind: OutlineItem["kind"];
}
export interface InfoRow {
  kind: "info";
  id: string;
  message: string;
}
export type QuickOpenRow = FileRow | LineRow | SymbolRow | InfoRow;

export function parseQuickOpenQuery(raw: string): QuickOpenQuery {
  const text = raw.trimStart();
  if (text.startsWith("@")) return { mode: "symbols", inner: text.slice(1).trimStart(), placeholder: "Go to symbol in current file…" };
  if (text.startsWith(":")) return { mode: "lines", inner: text.slice(1).trim(), placeholder: "Go to line in current file…" };
  return { mode: "files", inner: text, placeholder: "Go to file…" };
}

const positiveWhole = (text: string): number | null => (/^\d+$/.test(text) && Number(text) > 0 ? Number(text) : null);

/** "42" or "42:10"; a missing, zero or unreadable column is 1; anything else before the ":" gives null. */
export function parseLineTarget(inner: string): { line: number; column: number } | null {
  const text = inner.trim();
  const colon = text.indexOf(":");
  const line = positiveWhole(colon < 0 ? text : text.slice(0, colon));
  if (line === null) return null;
  const column = colon < 0 ? null : positiveWhole(text.slice(colon + 1));
  return { line, column: column ?? 1 };
}

function fileRow(id: string, path: string, ranges: number[], rangeSource: "base" | "path", score: number): FileRow {
  return { kind: "file", id: id + path, path, base: baseName(path), dir: parentOf(path) ?? "", ranges, rangeSource, score };
}

/** The file rows for `inner`; `ranker`, holding the same index, narrows a query typed after another. */
export function quickOpenFileResults(inner: string, index: QuickOpenIndex | undefined, recents: readonly string[], ranker?: FileRanker): FileRow[] {
  if (!index) return [];
  if (inner.trim() === "") {
    const present = new Set(index.paths);
    return recents
      .filter((p) => present.has(p))
      .slice(0, QUICK_OPEN_ROW_LIMIT)
      .map((p) => fileRow("recent::", p, [], "base", 0));
  }
  const matches = ranker
    ? ranker.rank(inner, recents, QUICK_OPEN_ROW_LIMIT)
    : rankFileMatches(inner, index, new Map(recents.map((p, i) => [p, i] as const)), QUICK_OPEN_ROW_LIMIT);
  return fileRowsOf(matches);
}

/** The rows of ranked matches. */
export function fileRowsOf(matches: readonly FileMatch[]): FileRow[] {
  return matches.map((m) => fileRow("match::", m.path, m.ranges, m.rangeSource, m.score));
}

/** `rows`, each one equal to a row of `before` being that row itself, so that it need not be drawn again. */
export function reuseRows(rows: FileRow[], before: readonly QuickOpenRow[]): FileRow[] {
  if (before.length === 0) return rows;
  const byId = new Map(before.map((r) => [r.id, r] as const));
  return rows.map((row) => {
    const old = byId.get(row.id);
    if (old?.kind !== "file" || old.score !== row.score || old.rangeSource !== row.rangeSource || old.ranges.length !== row.ranges.length) return row;
    return old.ranges.every((r, i) => r === row.ranges[i]) ? old : row;
  });
}

export function quickOpenLineResults(inner: string, currentFile: string | null): LineRow[] {
  const target = parseLineTarget(inner);
  if (!target) return [];
  const at = target.column > 1 ? `${target.line}:${target.column}` : `${target.line}`;
  return [
    {
      kind: "line",
      id: `line::${target.line}::${target.column}`,
      line: target.line,
      column: target.column,
      label: `Go to line ${at} in ${currentFile ?? "current file"}`,
    },
  ];
}

export function quickOpenSymbolResults(inner: string, currentFile: string | null, items: readonly OutlineItem[] | null): (SymbolRow | InfoRow)[] {
  if (currentFile === null) return [infoRow("Focus an editor pane to search symbols")];
  if (!items || items.length === 0) return [infoRow("No symbols in the current file")];
  const needle = inner.trim().toLowerCase();
  return items
    .filter((item) => item.name.toLowerCase().includes(needle))
    .slice(0, QUICK_OPEN_ROW_LIMIT)
    .map((item) => ({
      kind: "symbol",
      id: `symbol::${item.line}::${item.column}::${item.name}`,
      name: item.name,
      line: item.line,
      column: item.column,
      symbolKind: item.kind,
    }));
}

function infoRow(message: string): InfoRow {
  return { kind: "info", id: `info::${message}`, message };
}
