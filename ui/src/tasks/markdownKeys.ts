// The description editor's Markdown keys as edits of (text, selection), so they can be
// checked without a text area.
export interface Edit {
  text: string;
  start: number;
  end: number;
}

/** Mod-b / Mod-i: the selection between the marker on both sides, still selected. */
export function wrapSelection({ text, start, end }: Edit, marker: string): Edit {
  const inner = text.slice(start, end);
  return {
    text: text.slice(0, start) + marker + inner + marker + text.slice(end),
    start: start + marker.length,
    end: end + marker.length,
  };
}

/** Mod-k: "[selection](url)" ("link text" when nothing is selected) with "url" selected to be typed over. */
export function insertLink({ text, start, end }: Edit): Edit {
  const label = start === end ? "link text" : text.slice(start, end);
  const urlAt = start + label.length + 3;
  return { text: `${text.slice(0, start)}[${label}](url)${text.slice(end)}`, start: urlAt, end: urlAt + 3 };
}

const OPEN = /^(\s*)<!-- ?/;
const CLOSE = / ?-->\s*$/;

/** Mod-/: puts the cursor's line inside an HTML comment, or takes it out of one. */
export function toggleLineComment({ text, start, end }: Edit): Edit {
  const lineStart = text.lastIndexOf("\n", start - 1) + 1;
  const newline = text.indexOf("\n", start);
  const lineEnd = newline < 0 ? text.length : newline;
  // A line ending in CR LF keeps its CR after the comment marker is placed or taken away.
  const cr = text[lineEnd - 1] === "\r" ? 1 : 0;
  const line = text.slice(lineStart, lineEnd - cr);
  let next: string;
  let shift: (at: number) => number;
  const opened = OPEN.exec(line);
  if (opened) {
    const indent = opened[1]!;
    const rest = line.slice(opened[0].length);
    const body = rest.replace(CLOSE, "");
    next = indent + body;
    const removedBefore = opened[0].length - indent.length;
    shift = (at) => Math.min(lineStart + next.length, Math.max(lineStart + indent.length, at - removedBefore));
  } else {
    next = `<!-- ${line} -->`;
    shift = (at) => at + 5;
  }
  const mapped = (at: number) => (at < lineStart || at > lineEnd - cr ? (at > lineEnd ? at + next.length - line.length : at) : shift(at));
  return { text: text.slice(0, lineStart) + next + text.slice(lineEnd - cr), start: mapped(start), end: mapped(end) };
}
