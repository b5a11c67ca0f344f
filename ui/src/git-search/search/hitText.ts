// A hit's text as a row shows it. The search counts characters as Unicode scalar values;
// the page's strings count UTF-16 units, so a character outside the Basic Multilingual
// Plane is one in the spans and two here: spans are converted before any slicing.
import type { MatchSpan } from "../../contracts/search";

export const HIT_DISPLAY_CHARS = 200;

/** The UTF-16 offset of the scalar-value offset `scalar` in `text` (its length when beyond the end). */
export function scalarToUtf16(text: string, scalar: number): number {
  let units = 0;
  for (let seen = 0; seen < scalar && units < text.length; seen += 1) {
    const code = text.charCodeAt(units);
    units += code >= 0xd800 && code <= 0xdbff && units + 1 < text.length ? 2 : 1;
  }
  return units;
}

export function scalarSpanToUtf16(text: string, span: MatchSpan): MatchSpan {
  return { start: scalarToUtf16(text, span.start), end: scalarToUtf16(text, span.end) };
}

export interface ClippedHit {
  text: string;
  /** In UTF-16 units of `text`. */
  spans: MatchSpan[];
}

/**
 * At most 200 characters of the hit: the whole text when it fits, else the window that
 * starts 100 characters before the first match, with "…" where it was cut.
 */
export function clipHitText(text: string, matches: readonly MatchSpan[]): ClippedHit {
  const chars = Array.from(text);  // scalar values
  const spans = matches.map((m) => ({ start: m.start, end: m.end }));
  if (chars.length <= HIT_DISPLAY_CHARS) return toUtf16(chars, spans);
  const first = spans[0]?.start ?? 0;
  const start = Math.max(0, first - 100);
  const end = Math.min(chars.length, start + HIT_DISPLAY_CHARS);
  const shown = chars.slice(start, end);
  const lead = start > 0 ? 1 : 0;
  const windowed = [...(lead ? ["…"] : []), ...shown, ...(end < chars.length ? ["…"] : [])];
  const shift = start - lead;
  const kept = spans
    .map((s) => ({ start: s.start - shift, end: s.end - shift }))
    .filter((s) => s.end > 0 && s.start < lead + shown.length)
    .map((s) => ({ start: Math.max(s.start, lead), end: Math.min(s.end, lead + shown.length) }));
  return toUtf16(windowed, kept);
}

function toUtf16(chars: string[], spans: MatchSpan[]): ClippedHit {
  const text = chars.join("");
  return { text, spans: spans.map((s) => scalarSpanToUtf16(text, s)) };
}

export interface HitSegment {
  text: string;
  highlight: boolean;
}

/** The shown text cut at the spans, in order; each span's part after the previous span is highlighted. */
export function highlightSegments(clipped: ClippedHit): HitSegment[] {
  const segments: HitSegment[] = [];
  let at = 0;
  for (const span of clipped.spans) {
    const start = Math.max(span.start, at);
    const end = Math.min(span.end, clipped.text.length);
    if (end <= start) continue;
    if (start > at) segments.push({ text: clipped.text.slice(at, start), highlight: false });
    segments.push({ text: clipped.text.slice(start, end), highlight: true });
    at = end;
  }
  if (at < clipped.text.length) segments.push({ text: clipped.text.slice(at), highlight: false });
  return segments;
}
