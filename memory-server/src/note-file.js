// A memory on disk: a Markdown file whose front matter (YAML between two "---"
// lines at the very top) holds the memory's fields. The YAML document is kept as a
// document, not as plain values, so that an update changes only the keys it names
// and keeps the rest of what a person or an agent wrote, comments included.
import YAML from "yaml";

const OPEN = /^---[ \t]*\r?\n/;
const CLOSE = /^(?:---|\.\.\.)[ \t]*(?:\r?\n|$)/m;

/**
 * Splits a note's text. Returns { frontText, body, hasFrontMatter }, where
 * frontText is the YAML between the fences ("" when there is none).
 */
export function splitNote(text) {
  const open = OPEN.exec(text);
  if (!open) return { frontText: "", body: text, hasFrontMatter: false };
  const rest = text.slice(open[0].length);
  // An empty front matter closes on the very next line.
  const close = CLOSE.exec(rest);
  if (!close) return { frontText: "", body: text, hasFrontMatter: false };
  return { frontText: rest.slice(0, close.index), body: rest.slice(close.index + close[0].length), hasFrontMatter: true };
}

/**
 * Reads a note's text: `frontmatter` (a plain object), `body`, and `frontError`
 * (a text) when the front matter is not a YAML mapping; the front matter then
 * reads as empty.
 */
export function parseNote(text) {
  const { frontText, body, hasFrontMatter } = splitNote(text);
  if (!hasFrontMatter) return { frontmatter: {}, body, frontError: null };
  let value;
  try {
    value = YAML.parse(frontText, { prettyErrors: false, uniqueKeys: true, maxAliasCount: 100 });
  } catch (err) {
    return { frontmatter: {}, body, frontError: err.message };
  }
  if (value === null || value === undefined) return { frontmatter: {}, body, frontError: null };
  if (typeof value !== "object" || Array.isArray(value)) {
    return { frontmatter: {}, body, frontError: "front matter is not a mapping of keys to values" };
  }
  return { frontmatter: jsonSafe(value), body, frontError: null };
}

/**
 * The front matter of a note as a YAML document, for an update that must keep
 * what it does not change. Only for a note whose front matter reads (parseNote).
 */
export function noteDocument(text) {
  const { frontText, hasFrontMatter } = splitNote(text);
  if (!hasFrontMatter) return new YAML.Document({});
  const document = YAML.parseDocument(frontText, { uniqueKeys: true });
  if (document.contents === null) document.contents = document.createNode({});
  return document;
}

/** Values as JSON can carry them: dates become ISO texts, other oddities texts. */
function jsonSafe(value) {
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? String(value) : value.toISOString();
  if (Array.isArray(value)) return value.map(jsonSafe);
  if (value instanceof Map) return jsonSafe(Object.fromEntries(value));
  if (value instanceof Set) return [...value].map(jsonSafe);
  if (value && typeof value === "object") {
    const out = {};
    for (const [k, v] of Object.entries(value)) out[k] = jsonSafe(v);
    return out;
  }
  if (typeof value === "bigint") return Number(value);
  if (typeof value === "number" && !Number.isFinite(value)) return String(value);
  return value === undefined ? null : value;
}

/**
 * Applies `patch` to a YAML document: a key with null is removed, any other value
 * set; keys not in the patch stay as written.
 */
export function patchDocument(document, patch) {
  if (document.contents === null || document.contents === undefined) document.contents = document.createNode({});
  for (const [key, value] of Object.entries(patch)) {
    if (value === null) document.delete(key);
    else document.set(key, value);
  }
  return document;
}

/** The file text of a note: front matter (when it has any key) and body. */
export function formatNote(document, body) {
  const empty = !document.contents || (document.contents.items && document.contents.items.length === 0);
  if (empty) return body;
  let front = document.toString({ lineWidth: 0 });
  if (!front.endsWith("\n")) front += "\n";
  return `---\n${front}---\n${body}`;
}

/** A new note's document with its keys in this order. */
export function newDocument(fields) {
  return new YAML.Document(fields);
}
