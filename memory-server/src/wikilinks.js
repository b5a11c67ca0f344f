// Wikilinks ([[target]] or [[target|alias]]) and #tags in a note's Markdown body.
// Code (fenced blocks, inline code) and HTML comments are blanked out first, with
// line feeds kept, so that positions still point into the original text and a
// link inside an example is not a link.

/** Replaces every character of text[start, end) except line feeds with a space. */
function blank(chars, start, end) {
  for (let i = start; i < end && i < chars.length; i++) if (chars[i] !== "\n") chars[i] = " ";
}

function blankFences(chars, text) {
  let lineStart = 0;
  let open = null; // { char, start }
  while (lineStart <= text.length) {
    let lineEnd = text.indexOf("\n", lineStart);
    if (lineEnd < 0) lineEnd = text.length;
    const fence = text.startsWith("```", lineStart) ? "`" : text.startsWith("~~~", lineStart) ? "~" : null;
    if (open === null) {
      if (fence) open = { char: fence, start: lineStart };
    } else if (fence === open.char) {
      blank(chars, open.start, lineEnd);
      open = null;
    }
    if (lineEnd === text.length) break;
    lineStart = lineEnd + 1;
  }
  if (open) blank(chars, open.start, text.length);
}

function blankComments(chars) {
  const text = chars.join("");
  let from = 0;
  for (;;) {
    const start = text.indexOf("<!--", from);
    if (start < 0) return;
    const close = text.indexOf("-->", start + 4);
    const end = close < 0 ? text.length : close + 3;
    blank(chars, start, end);
    from = end;
  }
}

function blankInlineCode(chars) {
  let open = -1;
  for (let i = 0; i < chars.length; i++) {
    if (chars[i] === "\n") open = -1;
    else if (chars[i] === "`") {
      if (open < 0) open = i;
      else {
        blank(chars, open, i + 1);
        open = -1;
      }
    }
  }
}

/** The text with code and comments blanked out, the same length as the original. */
export function maskCode(text) {
  if (!text.includes("`") && !text.includes("~~~") && !text.includes("<!--")) return text;
  // Array of UTF-16 units so that indices match the string's.
  const chars = text.split("");
  blankFences(chars, text);
  blankComments(chars);
  blankInlineCode(chars);
  return chars.join("");
}

/** "Auth  Flow " -> "auth-flow": how a link target names a memory. */
export function targetSlug(target) {
  return target.trim().toLowerCase().replace(/\s+/g, "-");
}

const LINK = /\[\[([^[\]\n]+)\]\]/g;
const TAG = /#([a-z0-9](?:[a-z0-9-]*[a-z0-9])?)(?![\p{L}\p{N}_])/gu;

/**
 * Links and tags of a Markdown text. `resolve(slug)` gives a memory id or null.
 * Positions are UTF-16 offsets into `text`; a link's span includes its brackets.
 */
export function parseWikilinks(text, resolve = () => null) {
  const masked = maskCode(text);
  const links = [];
  for (const m of masked.matchAll(LINK)) {
    if (m.index > 0 && masked[m.index - 1] === "\\") continue;
    const inner = m[1];
    const bar = inner.indexOf("|");
    const target = bar < 0 ? inner : inner.slice(0, bar);
    if (target.trim() === "") continue;
    const slug = targetSlug(target);
    const resolvedId = resolve(slug) ?? null;
    const link = {
      raw: text.slice(m.index, m.index + m[0].length),
      target_slug: slug,
      resolved_id: resolvedId,
      position_start: m.index,
      position_end: m.index + m[0].length,
      broken: resolvedId === null,
    };
    if (bar >= 0) link.alias = inner.slice(bar + 1).trim();
    links.push(link);
  }
  const tags = [];
  for (const m of masked.matchAll(TAG)) {
    const before = m.index > 0 ? masked[m.index - 1] : "";
    if (before !== "" && /[\p{L}\p{N}_/`]/u.test(before)) continue;
    tags.push({ tag: m[1], position_start: m.index, position_end: m.index + m[0].length });
  }
  return { links, tags };
}
