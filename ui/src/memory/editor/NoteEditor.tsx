// One memory in the note editor: its Markdown body in CodeMirror, its type and
// description, saved automatically; wikilinks completed, marked and followed; the rail of
// backlinks and suggestions beside it.
import { closeBrackets, closeBracketsKeymap, completionKeymap } from "@codemirror/autocomplete";
import { defaultKeymap, history, historyKeymap, indentLess, indentMore } from "@codemirror/commands";
import { bracketMatching, foldGutter, foldKeymap } from "@codemirror/language";
import { search, searchKeymap } from "@codemirror/search";
import { EditorState, type Extension } from "@codemirror/state";
import { drawSelection, EditorView, keymap } from "@codemirror/view";
import { useCallback, useEffect, useRef, useState } from "react";
import { MEMORY_TYPES, type MemoryDocument, type MemoryType } from "../../contracts/memory";
import { errorText } from "../../contracts/errorText";
import { editorHighlighting, editorTheme } from "../../editor-files/editorTheme";
import { loadLanguage } from "../../editor-files/languages";
import { buttonClass } from "../../shell/Dialog";
import type { ConnectionsClient, MemoryClient } from "../memoryApi";
import { useMemoryStore } from "../memoryStore";
import { BacklinksPanel, SuggestionsPanel } from "./NoteRail";
import { useSlugMap } from "./useSlugMap";
import { insertLinkAtCursor, setSlugMap, wikilinkExtensions } from "./wikilinkExtensions";

export const AUTOSAVE_DELAY_MS = 500;
const SAVED_NOTICE_MS = 1500;
const TYPE_ORDER: MemoryType[] = ["project", "reference", "user", "feedback"];

export interface NoteEditorProps {
  client: MemoryClient;
  connections?: ConnectionsClient;
  memoryId: string;
  onClose?: () => void;
  embeddingsUnavailable?: boolean;
}

interface Meta {
  type: MemoryType;
  description: string;
}

interface UpdateInput {
  name_or_id: string;
  body: string;
  frontmatter?: Record<string, unknown>;
}

/** The update of a save: the whole body always, the front matter keys the form changed. */
export function updateOf(doc: MemoryDocument, form: Meta, body: string): { input: UpdateInput; patch: Record<string, unknown> } {
  const patch: Record<string, unknown> = {};
  if (form.description !== doc.description) patch.description = form.description;
  if (form.type !== doc.type) patch.type = form.type;
  const input: UpdateInput = { name_or_id: doc.id, body };
  if (Object.keys(patch).length > 0) input.frontmatter = patch;
  return { input, patch };
}

type Loaded = { kind: "loading" } | { kind: "failed"; message: string } | { kind: "ready"; doc: MemoryDocument; markdown: Extension | null };

function useDocument(client: MemoryClient, memoryId: string): Loaded {
  const [loaded, setLoaded] = useState<Loaded>({ kind: "loading" });
  useEffect(() => {
    let current = true;
    setLoaded({ kind: "loading" });
    const markdown = loadLanguage("markdown").catch(() => null);
    Promise.all([client.read({ name_or_id: memoryId }), markdown]).then(
      ([doc, language]) => current && setLoaded({ kind: "ready", doc, markdown: language }),
      (failure: unknown) => current && setLoaded({ kind: "failed", message: errorText(failure, "Memory not found.") }),
    );
    return () => {
      current = false;
    };
  }, [client, memoryId]);
  return loaded;
}

export function NoteEditor(props: NoteEditorProps) {
  const loaded = useDocument(props.client, props.memoryId);
  if (loaded.kind === "loading") return <p className="memory-note">Loading memory…</p>;
  if (loaded.kind === "failed") {
    return (
      <div className="memory-note flex flex-col items-start gap-2">
        <p role="alert">{loaded.message}</p>
        {props.onClose && (
          <button type="button" className={buttonClass.secondary} aria-label="Back to memory list" onClick={props.onClose}>
            Back
          </button>
        )}
      </div>
    );
  }
  return <LoadedNoteEditor {...props} initial={loaded.doc} markdown={loaded.markdown} />;
}

function LoadedNoteEditor({
  client,
  connections,
  onClose,
  embeddingsUnavailable,
  initial,
  markdown,
}: NoteEditorProps & { initial: MemoryDocument; markdown: Extension | null }) {
  const [doc, setDoc] = useState(initial);
  const [meta, setMeta] = useState<Meta>({ type: initial.type, description: initial.description });
  const [bodyDirty, setBodyDirty] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [savedShown, setSavedShown] = useState(false);
  const slugMap = useSlugMap(client);
  const host = useRef<HTMLDivElement>(null);
  const viewRef = useRef<EditorView | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const lastSent = useRef<UpdateInput | null>(null);
  // The latest values, for the save that a timer, a key or the blur starts.
  const latest = useRef({ doc, meta, bodyDirty });
  latest.current = { doc, meta, bodyDirty };
  const metaDirty = meta.type !== doc.type || meta.description !== doc.description;
  const dirty = bodyDirty || metaDirty;

  const cancelPending = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };

  const save = useCallback(async () => {
    cancelPending();
    const view = viewRef.current;
    if (!view) return;
    const { doc: current, meta: form } = latest.current;
    const body = view.state.doc.toString();
    const { input, patch } = updateOf(current, form, body);
    lastSent.current = input;
    try {
      await client.update(input);
      // What was typed while the save was on its way is still unsaved.
      setBodyDirty(viewRef.current !== null && viewRef.current.state.doc.toString() !== body);
      setDoc((d) => ({ ...d, body, frontmatter: { ...d.frontmatter, ...patch }, type: form.type, description: form.description }));
      setSaveError(null);
      setSavedShown(true);
    } catch (failure) {
      setSaveError(errorText(failure));
    }
  }, [client]);

  const schedule = useCallback(() => {
    cancelPending();
    timer.current = setTimeout(() => void save(), AUTOSAVE_DELAY_MS);
  }, [save]);

  useEffect(() => {
    if (!savedShown) return;
    const t = setTimeout(() => setSavedShown(false), SAVED_NOTICE_MS);
    return () => clearTimeout(t);
  }, [savedShown]);

  const selectMemory = useCallback((id: string) => useMemoryStore.getState().setSelected(id), []);

  // The view, built once per opened memory.
  useEffect(() => {
    if (!host.current) return;
    const extensions: Extension[] = [
      foldGutter(),
      keymap.of(foldKeymap),
      drawSelection(),
      bracketMatching(),
      closeBrackets(),
      history(),
      search({ top: true }),
      ...wikilinkExtensions(selectMemory),
      keymap.of([
        ...closeBracketsKeymap,
        ...completionKeymap,
        ...defaultKeymap,
        ...historyKeymap,
        ...searchKeymap,
        { key: "Tab", run: indentMore, shift: indentLess },
        { key: "Mod-s", preventDefault: true, run: () => (void save(), true) },
      ]),
      editorTheme,
      editorHighlighting,
      ...(markdown ? [markdown] : []),
      EditorView.lineWrapping,
      EditorView.contentAttributes.of({ spellcheck: "false", "aria-label": `Editor body for ${initial.name}`, "aria-multiline": "true", role: "textbox" }),
      EditorView.updateListener.of((update) => {
        if (update.docChanged) {
          setBodyDirty(true);
          schedule();
        }
        if (update.focusChanged && !update.view.hasFocus) {
          const { doc: current, meta: form, bodyDirty: typed } = latest.current;
          if (typed || update.docChanged || form.type !== current.type || form.description !== current.description) void save();
        }
      }),
    ];
    const view = new EditorView({ state: EditorState.create({ doc: initial.body, extensions }), parent: host.current });
    viewRef.current = view;
    return () => {
      cancelPending();
      // Leaving for another memory (a followed link, a backlink) keeps what was typed,
      // unless the save of exactly that is already on its way.
      const { doc: current, meta: form, bodyDirty: typed } = latest.current;
      const { input } = updateOf(current, form, view.state.doc.toString());
      const changed = typed || input.frontmatter !== undefined;
      if (changed && JSON.stringify(input) !== JSON.stringify(lastSent.current)) {
        void client.update(input).catch((failure: unknown) => console.error("[memory] saving a note on leaving it failed", failure));
      }
      viewRef.current = null;
      view.destroy();
    };
    // Built once per memory: the editor keeps its text, cursor and focus across saves.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    viewRef.current?.dispatch({ effects: setSlugMap.of(slugMap) });
  }, [slugMap]);

  const setForm = (change: Partial<Meta>) => {
    setMeta((m) => ({ ...m, ...change }));
    schedule();
  };

  const back = () => {
    if (dirty) void save();
    onClose?.();
  };

  return (
    <div className="memory-editor" data-memory-id={doc.id}>
      <header className="memory-editor__header">
        {onClose && (
          <button type="button" className={buttonClass.secondary} aria-label="Back to memory list" onClick={back}>
            Back
          </button>
        )}
        <h3 className="truncate text-sm font-semibold text-neutral-100">{doc.name}</h3>
        {dirty && (
          <span className="flex items-center gap-1 text-xs text-yellow-300">
            <span className="memory-dirty-dot" role="img" aria-label="Unsaved changes" />
            unsaved
          </span>
        )}
        <span className="ml-auto" />
        <button type="button" className={buttonClass.primary} disabled={!dirty} onClick={() => void save()}>
          Save
        </button>
      </header>
      <form aria-label="Memory metadata" className="memory-editor__meta" onSubmit={(e) => e.preventDefault()}>
        <label className="flex flex-col gap-1">
          <span className="text-xs text-neutral-400">Name</span>
          <input className="memory-input" value={doc.name} readOnly aria-describedby={`memory-slug-hint-${doc.id}`} />
        </label>
        <label className="flex flex-col gap-1">
          <span className="text-xs text-neutral-400">Type</span>
          <select className="memory-input" value={meta.type} onChange={(e) => setForm({ type: e.target.value as MemoryType })} onBlur={schedule}>
            {TYPE_ORDER.filter((t) => MEMORY_TYPES.includes(t)).map((t) => (
              <option key={t} value={t}>
                {t}
              </option>
            ))}
          </select>
        </label>
        <label className="flex min-w-0 flex-col gap-1">
          <span className="text-xs text-neutral-400">Description</span>
          <textarea className="memory-input" rows={2} value={meta.description} onChange={(e) => setForm({ description: e.target.value })} onBlur={schedule} />
        </label>
        <span id={`memory-slug-hint-${doc.id}`} className="memory-editor__hint">
          Slug is fixed. Renaming will be a separate command (sprint 8).
        </span>
      </form>
      <div className="memory-editor__layout">
        <div className="memory-editor__body memory-note-editor" ref={host} />
        {connections && (
          <aside className="memory-editor__rail" aria-label="Note connections">
            <BacklinksPanel connections={connections} memoryId={doc.id} slug={doc.name} onSelect={selectMemory} />
            <SuggestionsPanel
              connections={connections}
              memoryId={doc.id}
              embeddingsUnavailable={embeddingsUnavailable}
              onInsert={(slug) => viewRef.current && insertLinkAtCursor(viewRef.current, slug)}
            />
          </aside>
        )}
      </div>
      {saveError !== null && (
        <p role="alert" className="px-3 py-2 text-xs text-red-300">
          Save failed: {saveError}
        </p>
      )}
      {savedShown && <span className="memory-saved" role="status">Saved</span>}
    </div>
  );
}
