// Syntax colouring of single diff lines, with the code editor's language supports and the
// editor's colours, so a line looks in the diff as it does in the editor.
import { Language, LanguageSupport } from "@codemirror/language";
import type { Extension } from "@codemirror/state";
import { highlightTree } from "@lezer/highlight";
import { editorHighlightStyle } from "../../../editor-files/editorTheme";
import { languageOf, loadLanguage, type LanguageId } from "../../../editor-files/languages";

/** Coloured lines kept, so that scrolling back and re-rendering do not parse again. */
export const HIGHLIGHT_CACHE_SIZE = 2000;

/** A line cut into pieces, each with the class of its syntax colour (null: plain). */
export type HighlightedLine = { text: string; className: string | null }[];

const ready = new Map<LanguageId, Language | null>();
const cache = new Map<string, HighlightedLine>();
let stylesMounted = false;

const languageIn = (support: Extension): Language | null =>
  support instanceof LanguageSupport ? support.language : support instanceof Language ? support : null;

// Outside an editor nothing mounts the style's rules; the page needs them once.
function mountStyles() {
  if (stylesMounted || typeof document === "undefined") return;
  stylesMounted = true;
  const rules = editorHighlightStyle.module?.getRules();
  if (!rules) return;
  const style = document.createElement("style");
  style.dataset.highlight = "diff";
  style.textContent = rules;
  document.head.append(style);
}

function colour(language: Language, text: string): HighlightedLine {
  const pieces: HighlightedLine = [];
  let at = 0;
  highlightTree(language.parser.parse(text), editorHighlightStyle, (from, to, className) => {
    if (from > at) pieces.push({ text: text.slice(at, from), className: null });
    pieces.push({ text: text.slice(from, to), className });
    at = to;
  });
  if (at < text.length) pieces.push({ text: text.slice(at), className: null });
  return pieces;
}

/**
 * The line `text` of the file `path` in coloured pieces, or null when it stays plain: the
 * file has no known language, or its language is still loading, in which case `onLoaded`
 * is called once it has loaded (and the caller draws the line again).
 */
export function highlightLine(path: string, text: string, onLoaded: () => void): HighlightedLine | null {
  const id = languageOf(path);
  if (id === null) return null;
  if (!ready.has(id)) {
    loadLanguage(id).then(
      (support) => {
        ready.set(id, languageIn(support));
        onLoaded();
      },
      (error) => console.warn(`[diff-viewer] ${id} colouring unavailable`, error),
    );
    return null;
  }
  const language = ready.get(id);
  if (!language) return null;
  const key = `${id}::${text}`;
  const hit = cache.get(key);
  if (hit) return hit;
  mountStyles();
  const line = colour(language, text);
  if (cache.size >= HIGHLIGHT_CACHE_SIZE) cache.delete(cache.keys().next().value!);
  cache.set(key, line);
  return line;
}

/** The number of coloured lines kept (for tests of the cache's bound). */
export const highlightCacheSize = (): number => cache.size;
