// What the note editor adds to CodeMirror for [[wikilinks]]: marks for resolved and broken
// links, completion of memory names after "[[", closing "[[" as it is typed, following a
// resolved link with Ctrl (Cmd) and a click, and inserting a link at the cursor.
import { autocompletion, type Completion, type CompletionContext, type CompletionResult } from "@codemirror/autocomplete";
import { Prec, StateEffect, StateField, type Extension, type Range } from "@codemirror/state";
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from "@codemirror/view";
import fuzzysort from "fuzzysort";
import type { MemorySummary } from "../../contracts/memory";
import { parseWikilinks } from "../../contracts/wikilinks";

/** Memory summaries by their name in lower case. */
export type SlugMap = ReadonlyMap<string, MemorySummary>;

export const setSlugMap = StateEffect.define<SlugMap>();

export const slugMapField = StateField.define<SlugMap>({
  create: () => new Map(),
  update: (value, tr) => tr.effects.reduce((map, e) => (e.is(setSlugMap) ? e.value : map), value),
});

export function linkMarks(text: string, map: SlugMap): Range<Decoration>[] {
  return parseWikilinks(text, (slug) => map.get(slug)?.id ?? null).links.map((link) =>
    (link.resolved_id !== null
      ? Decoration.mark({
          class: "cm-wikilink-resolved",
          attributes: { "data-target-slug": link.target_slug, "data-target-id": link.resolved_id },
        })
      : Decoration.mark({ class: "cm-wikilink-broken", attributes: { "data-target-slug": link.target_slug } })
    ).range(link.position_start, link.position_end),
  );
}

const wikilinkMarks = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = this.build(view);
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.startState.field(slugMapField) !== update.state.field(slugMapField)) {
        this.decorations = this.build(update.view);
      }
    }
    build(view: EditorView): DecorationSet {
      return Decoration.set(linkMarks(view.state.doc.toString(), view.state.field(slugMapField)), true);
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

const LOOKBACK = 100;
const MAX_OPTIONS = 20;
const PREFIX = /\[\[([A-Za-z0-9_-]*)$/;

function applyLink(name: string) {
  return (view: EditorView, _completion: Completion, from: number, to: number) => {
    // The "]]" the editor closed the link with is replaced, not doubled.
    const end = view.state.sliceDoc(to, to + 2) === "]]" ? to + 2 : to;
    const insert = `${name}]]`;
    view.dispatch({ changes: { from, to: end, insert }, selection: { anchor: from + insert.length } });
  };
}

/** Memory names after an unfinished "[[": the latest 20 for an empty prefix asked for explicitly, else fuzzy matches. */
export function wikilinkCompletions(context: CompletionContext): CompletionResult | null {
  const before = context.state.sliceDoc(Math.max(0, context.pos - LOOKBACK), context.pos);
  const match = PREFIX.exec(before);
  if (!match) return null;
  const prefix = match[1] ?? "";
  if (prefix === "" && !context.explicit) return null;
  const memories = [...context.state.field(slugMapField).values()];
  if (memories.length === 0) return null;
  const chosen =
    prefix === ""
      ? [...memories].sort((a, b) => b.updated_at.localeCompare(a.updated_at)).slice(0, MAX_OPTIONS)
      : fuzzysort.go(prefix, memories, { keys: ["name", "description"], limit: MAX_OPTIONS, threshold: -10000 }).map((r) => r.obj);
  return {
    from: context.pos - prefix.length,
    options: chosen.map((m) => ({ label: m.name, detail: m.type, info: m.description, apply: applyLink(m.name) })),
    validFor: /^[A-Za-z0-9_-]*$/,
    filter: false,
  };
}

/** A second "[" typed after a first closes the link and leaves the cursor inside it. */
const closeLinkOnBracket = EditorView.inputHandler.of((view, from, to, text) => {
  if (text !== "[" || from !== to || view.state.sliceDoc(from - 1, from) !== "[") return false;
  // The first "[" may already have been closed by bracket auto-closing.
  const insert = view.state.sliceDoc(from, from + 1) === "]" ? "[]" : "[]]";
  view.dispatch({ changes: { from, insert }, selection: { anchor: from + 1 }, userEvent: "input.type" });
  return true;
});

function followLink(onFollow: (id: string) => void): Extension {
  return EditorView.domEventHandlers({
    mousedown(event) {
      if (!(event.ctrlKey || event.metaKey) || event.button !== 0) return false;
      const link = (event.target as HTMLElement | null)?.closest?.(".cm-wikilink-resolved");
      const id = link?.getAttribute("data-target-id");
      if (!id) return false;
      event.preventDefault();
      onFollow(id);
      return true;
    },
  });
}

export function wikilinkExtensions(onFollow: (id: string) => void): Extension[] {
  return [
    slugMapField,
    wikilinkMarks,
    Prec.high(closeLinkOnBracket),
    autocompletion({ override: [wikilinkCompletions], maxRenderedOptions: MAX_OPTIONS, activateOnTyping: true, closeOnBlur: true }),
    followLink(onFollow),
  ];
}

/** Replaces the selection with a link to `slug`, the cursor right after the slug. */
export function insertLinkAtCursor(view: EditorView, slug: string): void {
  const { from, to } = view.state.selection.main;
  view.dispatch({ changes: { from, to, insert: `[[${slug}]]` }, selection: { anchor: from + 2 + slug.length } });
  view.focus();
}
