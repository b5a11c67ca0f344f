// Wikilinks ([[target]] or [[target|alias]]) and #tags of a note's Markdown text, as the
// page sees them. Code (fenced blocks and inline code) and HTML comments are blanked out
// before matching, line feeds kept, so that offsets still point into the original text
// and an example inside code is not a link.

export interface Wikilink {
  raw: string;
  target_slug: string;
  resolved_id: string | null;
  /** UTF-16 offsets of the whole link, brackets included. */
  position_start: number;
  position_end: number;
  broken: boolean;
  alias?: string;
}

export interface HashTag {
  tag: string;
  position_start: number;
  position_end: number;
}

/** Lower-cased target slug to memory id, or null when no memory has that name. */
export type SlugResolver = (slug: string) => string | null;

/** "Auth  Flow " -> "auth-flow": the memory name a link target stands for. */
export function linkTargetSlug(target: string): string {
  return target.trim().toLowerCase().replace(/\s+/g, "-");
}

function blankRange(units: string[], from: number, to: number): void {
  for (let i = from; i < to && i < units.length; i++) if (units[i] !== "\n") units[i] = " ";
}

function fenceAt(text: string, at: number): "`" | "~" | null {
  if (text.startsWith("```", at)) return "`";
  if (text.startsWith("~~~", at)) return "~";
  return null;
}

/** The text with fenced code, HTML comments and inline code replaced by spaces. */
export function blankCode(text: string): string {
  if (!/[`~]|<!--/.test(text)) return text;
  const units = text.split("");
  // Fenced blocks: from a fence line to the next fence of the same character, or the end.
  let open: { fence: "`" | "~"; from: number } | null = null;
  for (let lineStart = 0; lineStart <= text.length; ) {
    const newline = text.indexOf("\n", lineStart);
    const lineEnd = newline < 0 ? text.length : newline;
    const fence = fenceAt(text, lineStart);
    if (open === null) {
      if (fence) open = { fence, from: lineStart };
    } else if (fence === open.fence) {
      blankRange(units, open.from, lineEnd);
      open = null;
    }
    if (newline < 0) break;
    lineStart = newline + 1;
  }
  if (open) blankRange(units, open.from, text.length);
  // HTML comments, an unclosed one to the end.
  const afterFences = units.join("");
  for (let from = afterFences.indexOf("<!--"); from >= 0; ) {
    const close = afterFences.indexOf("-->", from + 4);
    const end = close < 0 ? afterFences.length : close + 3;
    blankRange(units, from, end);
    from = afterFences.indexOf("<!--", end);
  }
  // Inline code: a backquote to the next one on the same line.
  let tick = -1;
  for (let i = 0; i < units.length; i++) {
    if (units[i] === "\n") tick = -1;
    else if (units[i] === "`") {
      if (tick < 0) tick = i;
      else {
        blankRange(units, tick, i + 1);
        tick = -1;
      }
    }
  }
  return units.join("");
}

const LINK = /(?<!\\)\[\[([^[\]\n]+)\]\]/g;
const TAG = /(?<![\p{L}\p{N}_/`])#([a-z0-9](?:[\p{L}\p{N}-]*[\p{L}\p{N}])?)(?![\p{L}\p{N}_])/gu;

export function parseWikilinks(text: string, resolve: SlugResolver = () => null): { links: Wikilink[]; tags: HashTag[] } {
  const masked = blankCode(text);
  const links: Wikilink[] = [];
  for (const match of masked.matchAll(LINK)) {
    const inner = match[1] ?? "";
    const bar = inner.indexOf("|");
    const target = bar < 0 ? inner : inner.slice(0, bar);
    if (target.trim() === "") continue;
    const slug = linkTargetSlug(target);
    const id = resolve(slug);
    const start = match.index;
    const link: Wikilink = {
      raw: text.slice(start, start + match[0].length),
      target_slug: slug,
      resolved_id: id,
      position_start: start,
      position_end: start + match[0].length,
      broken: id === null,
    };
    if (bar >= 0) link.alias = inner.slice(bar + 1).trim();
    links.push(link);
  }
  const tags: HashTag[] = [];
  for (const match of masked.matchAll(TAG)) {
    tags.push({ tag: match[1] ?? "", position_start: match.index, position_end: match.index + match[0].length });
  }
  return { links, tags };
}
