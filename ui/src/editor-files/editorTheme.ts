// How the code editor looks: the theme of its parts and the colours of the syntax tags.
import { HighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { EditorView } from "@codemirror/view";
import { tags } from "@lezer/highlight";

export const editorTheme = EditorView.theme(
  {
    "&": {
      height: "100%",
      backgroundColor: "var(--bg-canvas)",
      color: "var(--fg-primary)",
      fontSize: "var(--text-base)",
    },
    ".cm-scroller": { fontFamily: "var(--font-mono)", lineHeight: "var(--leading-snug)" },
    ".cm-content": { padding: "var(--space-2) 0", caretColor: "var(--jade-300)" },
    ".cm-cursor, .cm-dropCursor": { borderLeftColor: "var(--jade-300)" },
    ".cm-gutters": { backgroundColor: "var(--bg-surface)", color: "var(--fg-muted)", borderRight: "1px solid var(--border-subtle)" },
    ".cm-activeLine": { backgroundColor: "var(--bg-surface-elevated)" },
    ".cm-activeLineGutter": { backgroundColor: "var(--bg-surface-elevated)", color: "var(--fg-secondary)" },
    "&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground, ::selection": {
      backgroundColor: "var(--bg-brand-subtle)",
    },
    ".cm-searchMatch": { backgroundColor: "var(--bg-queen-subtle)", outline: "1px solid var(--border-queen)" },
    ".cm-searchMatch.cm-searchMatch-selected": { backgroundColor: "var(--bg-queen)", color: "var(--fg-on-queen)" },
    ".cm-panels": { backgroundColor: "var(--bg-surface)", color: "var(--fg-primary)" },
    ".cm-panels.cm-panels-top": { borderBottom: "1px solid var(--border-subtle)" },
    ".cm-panels.cm-panels-bottom": { borderTop: "1px solid var(--border-subtle)" },
    ".cm-panel input, .cm-panel button, .cm-textfield, .cm-button": {
      backgroundColor: "var(--bg-surface-elevated)",
      backgroundImage: "none",
      color: "var(--fg-primary)",
      border: "1px solid var(--border-default)",
      borderRadius: "var(--radius-sm)",
    },
    ".cm-textfield:focus, .cm-button:focus": { outline: "none", boxShadow: "var(--glow-brand)" },
    ".cm-foldPlaceholder": { backgroundColor: "var(--bg-surface-elevated)", color: "var(--fg-tertiary)", border: "none" },
    ".cm-foldGutter span": { color: "var(--fg-muted)", cursor: "pointer" },
    "&.cm-focused .cm-matchingBracket, &.cm-focused .cm-nonmatchingBracket": {
      backgroundColor: "var(--bg-brand-subtle)",
      outline: "1px solid var(--border-brand)",
    },
    "&.cm-focused": { outline: "none", boxShadow: "var(--glow-brand)" },
  },
  { dark: true },
);

/** The colours of the syntax tags, also used outside the editor (the diff viewer's lines). */
export const editorHighlightStyle = HighlightStyle.define([
  { tag: tags.keyword, color: "var(--color-jade-300)" },
  { tag: [tags.string, tags.special(tags.string)], color: "var(--color-cream-200)" },
  { tag: tags.number, color: "var(--color-queen-300)" },
  { tag: tags.comment, color: "var(--fg-tertiary)", fontStyle: "italic" },
  { tag: [tags.function(tags.variableName), tags.function(tags.propertyName)], color: "var(--color-sky-300)" },
  { tag: [tags.typeName, tags.className], color: "var(--color-yellow-300)" },
  { tag: [tags.constant(tags.name), tags.bool, tags.null], color: "var(--color-queen-200)" },
  { tag: tags.operator, color: "var(--fg-secondary)" },
  { tag: tags.invalid, color: "var(--color-red-400)" },
]);

export const editorHighlighting = syntaxHighlighting(editorHighlightStyle);
