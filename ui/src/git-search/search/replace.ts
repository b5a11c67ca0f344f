// Replace All's text work: where a hit's file is, which regular expressions the page's
// engine cannot run the way the search engine did, and the rewriting of one file's text
// at the lines of its hits.
import type { SearchHit } from "../../contracts/search";
import { scalarSpanToUtf16 } from "./hitText";

export interface ReplaceOptions {
  regex: boolean;
  caseInsensitive: boolean;
  wholeWord: boolean;
}

/**
 * Lookbehind, named groups and Unicode property escapes mean something else (or nothing)
 * to the search engine, so a replacement through the page's engine could change other
 * text than the hits showed.
 */
export function hasUnsupportedRegexFeature(query: string): boolean {
  return query.includes("(?<=") || query.includes("(?<!") || query.includes("(?<") || /\\[pP]\{/.test(query);
}

/** `root` joined with a hit's relative path, with the root's own separator. */
export function joinHivePath(root: string, relative: string): string {
  const separator = root.includes("\\") && !root.includes("/") ? "\\" : "/";
  if (relative === "") return root;
  const base = root.endsWith(separator) ? root.slice(0, -1) : root;
  return base + separator + relative.replace(/[\\/]/g, separator);
}

/** The query as a global expression, inside word boundaries when asked; null when it does not compile. */
export function buildReplaceRegExp(query: string, options: Pick<ReplaceOptions, "caseInsensitive" | "wholeWord">): RegExp | null {
  const source = options.wholeWord ? `\\b(?:${query})\\b` : query;
  try {
    return new RegExp(source, options.caseInsensitive ? "gi" : "g");
  } catch {
    return null;
  }
}

/** `replacement` for one match: "$$" is "$", "$&" the match, "$n" the n-th group (empty when missing). */
export function expandReplacement(replacement: string, match: string, groups: readonly (string | undefined)[]): string {
  return replacement.replace(/\$(\$|&|\d+)/g, (_, what: string) => {
    if (what === "$") return "$";
    if (what === "&") return match;
    const n = Number(what);
    return n >= 1 && n <= groups.length ? (groups[n - 1] ?? "") : "";
  });
}

/**
 * Rewrites the lines of `text` that hold hits. A regular expression replaces every match
 * in those lines; a literal search (or an expression the page cannot compile) replaces
 * exactly the spans the search reported. Line ends, "\r" included, stay as they were.
 */
export function replaceInContent(
  text: string,
  hits: readonly SearchHit[],
  options: ReplaceOptions,
  replacement: string,
  query: string,
): { text: string; replaced: number } {
  const byLine = new Map<number, SearchHit[]>();
  for (const hit of hits) byLine.set(hit.line, [...(byLine.get(hit.line) ?? []), hit]);
  const lines = text.split("\n");
  const expression = options.regex ? buildReplaceRegExp(query, options) : null;
  let replaced = 0;
  for (const [lineNumber, lineHits] of byLine) {
    const index = lineNumber - 1;
    if (index < 0 || index >= lines.length) continue;
    const line = lines[index]!;
    let count = 0;
    let next: string;
    if (expression) {
      expression.lastIndex = 0;
      next = line.replace(expression, (match: string, ...rest: unknown[]) => {
        count += 1;
        const groupCount = rest.findIndex((value) => typeof value === "number");
        return expandReplacement(replacement, match, rest.slice(0, groupCount) as (string | undefined)[]);
      });
    } else {
      // The search's spans count Unicode scalar values; the line is UTF-16.
      const spans = lineHits
        .flatMap((hit) => hit.matches.map((span) => scalarSpanToUtf16(line, span)))
        .filter((span) => span.start >= 0 && span.end <= line.length && span.start < span.end)
        .sort((a, b) => b.start - a.start);
      next = line;
      let limit = Number.POSITIVE_INFINITY;
      for (const span of spans) {
        if (span.end > limit) continue;  // overlapping a span already replaced
        next = next.slice(0, span.start) + replacement + next.slice(span.end);
        limit = span.start;
        count += 1;
      }
    }
    if (next !== line) {
      lines[index] = next;
      replaced += count;
    }
  }
  return { text: lines.join("\n"), replaced };
}
