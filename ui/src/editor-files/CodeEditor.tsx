// One text file of a hive in a CodeMirror editor: highlighted by its extension, saved
// with Mod-s, marked dirty while it has unsaved changes, reopened where the user left
// it. It follows the file on disk: a clean editor takes a change made elsewhere, a
// dirty one asks, and a save never overwrites a change it has not seen.
import { closeBrackets, closeBracketsKeymap } from "@codemirror/autocomplete";
import { defaultKeymap, history, historyKeymap, indentLess, indentMore } from "@codemirror/commands";
import { bracketMatching, foldGutter, foldKeymap, indentOnInput } from "@codemirror/language";
import { highlightSelectionMatches, search, searchKeymap } from "@codemirror/search";
import { Annotation, EditorSelection, EditorState, type Extension } from "@codemirror/state";
import { drawSelection, EditorView, highlightActiveLineGutter, keymap, lineNumbers } from "@codemirror/view";
import { useEffect, useRef, useState } from "react";
import { errorText } from "../contracts/errorText";
import { appBus, type CursorPosition } from "../shell/appBus";
import { useDirtyStore } from "./dirtyStore";
import { diskBase, keptBuffer, pendingCursor, pendingFocus } from "./editorBuffers";
import type { EditorState as EditorStateRecord } from "../contracts/editor";
import { editorStateApi } from "./editorStateApi";
import { EditorStateSaver } from "./editorStateSaver";
import { editorHighlighting, editorTheme } from "./editorTheme";
import { watchFile } from "./editorWatch";
import { fsClient } from "./fsApi";
import { languageOf, loadLanguage } from "./languages";
import { saveFile } from "./saveFile";
import { baseName } from "./treePaths";

/** Marks a document change that came from the disk, not from the user. */
const fromDisk = Annotation.define<true>();

export interface CodeEditorProps {
  filePath: string;
  hiveId: string;
  /** The hive's folder, watched for changes of the file; without it the editor does not follow the disk. */
  rootPath?: string;
  registerContent: (path: string, getter: () => string) => () => void;
  bufferContent: (path: string, text: string) => void;
}

type Notice =
  | { kind: "changed" }
  | { kind: "gone" }
  | { kind: "conflict"; gone: boolean }
  | { kind: "save-failed"; message: string };

interface Loaded {
  text: string;
  language: Extension | null;
  /** Where the user left the file last time, if the database knows. */
  stored: EditorStateRecord | null;
  /** Noticed while loading a kept buffer: the disk no longer holds what it was based on, or holds nothing readable. */
  onDisk: "same" | "changed" | "gone";
}

/** Clamps a 1-based line and column to the document and turns it into an offset. */
export function positionOffset(state: EditorState, cursor: CursorPosition): number {
  const line = state.doc.line(Math.min(Math.max(1, Math.trunc(cursor.line) || 1), state.doc.lines));
  const column = Math.min(Math.max(1, Math.trunc(cursor.column) || 1), line.length + 1);
  return line.from + column - 1;
}

function goTo(view: EditorView, cursor: CursorPosition) {
  const at = positionOffset(view.state, cursor);
  view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
  view.focus();
}

/** Replaces the whole document with `text` (from the disk), keeping the cursor where it can stay. */
function replaceFromDisk(view: EditorView, text: string) {
  const head = Math.min(view.state.selection.main.head, text.length);
  const scrollTop = view.scrollDOM.scrollTop;
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, selection: { anchor: head }, annotations: fromDisk.of(true) });
  view.scrollDOM.scrollTop = scrollTop;
}

export function CodeEditor({ filePath, hiveId, rootPath, registerContent, bufferContent }: CodeEditorProps) {
  const name = baseName(filePath);
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<Notice | null>(null);
  const host = useRef<HTMLDivElement>(null);
  const viewRef = useRef<EditorView | null>(null);
  const dirty = useRef(false);
  const saveRef = useRef<((overwrite: boolean) => Promise<void>) | null>(null);

  // Loading: the kept unsaved buffer when there is one, else the disk text, with where the
  // cursor was left: the view starts there, so keys typed the moment it shows land there too.
  useEffect(() => {
    let current = true;
    setLoaded(null);
    setError(null);
    setNotice(null);
    const languageId = languageOf(filePath);
    const language = languageId ? loadLanguage(languageId).catch(() => null) : Promise.resolve(null);
    const disk = fsClient.readFile(filePath).then(
      (text) => ({ ok: true as const, text }),
      (failure: unknown) => ({ ok: false as const, failure }),
    );
    const stored = editorStateApi.getEditorState(hiveId, filePath).catch(() => null);
    void Promise.all([disk, language, stored]).then(([read, support, position]) => {
      if (!current) return;
      const kept = keptBuffer.get(filePath);
      if (kept !== undefined) {
        const base = diskBase.get(filePath);
        if (base === undefined && read.ok) diskBase.set(filePath, read.text);
        const onDisk = !read.ok ? "gone" : base !== undefined && read.text !== base ? "changed" : "same";
        setLoaded({ text: kept, language: support, stored: position, onDisk });
        return;
      }
      if (!read.ok) {
        setError(read.failure instanceof Error ? read.failure.message : JSON.stringify(read.failure));
        return;
      }
      diskBase.set(filePath, read.text);
      setLoaded({ text: read.text, language: support, stored: position, onDisk: "same" });
    });
    return () => {
      current = false;
    };
  }, [filePath, hiveId]);

  // The view, made once the text and the language are known.
  useEffect(() => {
    if (!loaded || !host.current) return;
    const mountStarted = performance.now();
    const saver = new EditorStateSaver();
    const scheduleState = () => {
      const v = viewRef.current;
      if (!v) return;
      const { head, anchor } = v.state.selection.main;
      saver.schedule({ hive_id: hiveId, file_path: filePath, cursor_head: head, cursor_anchor: anchor, scroll_top: Math.round(v.scrollDOM.scrollTop) });
    };
    dirty.current = useDirtyStore.getState().isDirty(filePath);

    const save = async (overwrite: boolean) => {
      const v = viewRef.current;
      if (!v) return;
      const text = v.state.doc.toString();
      const outcome = await saveFile(filePath, text, { overwrite });
      if (outcome.kind === "saved") {
        setNotice(null);
        // Edits typed while the write was on its way are still unsaved.
        if (viewRef.current?.state.doc.toString() === text) {
          dirty.current = false;
          useDirtyStore.getState().setDirty(filePath, false);
        }
        appBus.emit("editor:saved", { filePath, durationMs: outcome.durationMs });
      } else if (outcome.kind === "changed-on-disk") {
        setNotice({ kind: "conflict", gone: outcome.disk === null });
      } else {
        setNotice({ kind: "save-failed", message: errorText(outcome.error) });
      }
    };
    saveRef.current = save;

    const extensions: Extension[] = [
      lineNumbers(),
      highlightActiveLineGutter(),
      foldGutter({
        markerDOM: (open) => {
          const marker = document.createElement("span");
          marker.textContent = open ? "▾" : "▸";
          return marker;
        },
      }),
      keymap.of(foldKeymap),
      drawSelection(),
      indentOnInput(),
      bracketMatching(),
      closeBrackets(),
      history(),
      search({ top: true }),
      highlightSelectionMatches(),
      keymap.of(searchKeymap),
      keymap.of([
        ...defaultKeymap,
        ...historyKeymap,
        ...closeBracketsKeymap,
        { key: "Tab", run: indentMore, shift: indentLess },
        { key: "Mod-s", preventDefault: true, run: () => (void save(false), true) },
      ]),
      editorTheme,
      ...(loaded.language ? [loaded.language] : []),
      editorHighlighting,
      EditorView.lineWrapping,
      EditorView.contentAttributes.of({ spellcheck: "false", "aria-label": `Editor for ${name}`, "aria-multiline": "true" }),
      EditorView.updateListener.of((update) => {
        if (update.docChanged && !update.transactions.some((t) => t.annotation(fromDisk))) {
          dirty.current = true;
          useDirtyStore.getState().setDirty(filePath, true);
        }
        if (update.docChanged || update.selectionSet) scheduleState();
      }),
    ];
    const cursor = pendingCursor.take(filePath);
    const stored = cursor ? null : loaded.stored;
    const length = loaded.text.length;
    const selection = stored ? EditorSelection.single(Math.min(stored.cursor_anchor, length), Math.min(stored.cursor_head, length)) : undefined;
    const view = new EditorView({ state: EditorState.create({ doc: loaded.text, extensions, selection }), parent: host.current });
    viewRef.current = view;
    if (cursor) goTo(view, cursor);
    else if (stored) view.scrollDOM.scrollTop = stored.scroll_top;
    if (pendingFocus.take(filePath) && !cursor) view.focus();
    if (loaded.onDisk !== "same") setNotice({ kind: loaded.onDisk });
    const onScroll = () => scheduleState();
    view.scrollDOM.addEventListener("scroll", onScroll, { passive: true });
    const unregister = registerContent(filePath, () => view.state.doc.toString());
    const offGoto = appBus.on("editor.gotoLine", ({ filePath: target, cursor }) => {
      if (target === filePath) goTo(view, cursor);
    });
    const offFocus = appBus.on("editor.focusFile", ({ filePath: target }) => {
      if (target === filePath) view.focus();
    });

    performance.measure(`editor:mount:${filePath}`, { start: mountStarted, end: performance.now() });

    return () => {
      offGoto();
      offFocus();
      const isDirty = useDirtyStore.getState().isDirty(filePath);
      if (isDirty) bufferContent(filePath, view.state.doc.toString());
      unregister();
      view.scrollDOM.removeEventListener("scroll", onScroll);
      saver.flush();
      view.destroy();
      viewRef.current = null;
      saveRef.current = null;
      if (!isDirty) {
        useDirtyStore.getState().clearFile(filePath);
        keptBuffer.drop(filePath);
        diskBase.drop(filePath);
      }
    };
  }, [loaded, filePath, hiveId]);

  // Changes made on disk by others: taken at once while clean, asked about while dirty.
  useEffect(() => {
    if (!loaded || !rootPath) return;
    let checking = false;
    let again = false;
    const check = async () => {
      if (checking) {
        again = true;
        return;
      }
      checking = true;
      do {
        again = false;
        let disk: string | null = null;
        try {
          disk = await fsClient.readFile(filePath);
        } catch {
          disk = null;
        }
        const view = viewRef.current;
        if (!view) break;
        const base = diskBase.get(filePath);
        if (disk === base) continue;
        if (disk !== null && disk === view.state.doc.toString()) {
          // The disk now holds exactly what is shown: nothing is unsaved any more.
          diskBase.set(filePath, disk);
          dirty.current = false;
          useDirtyStore.getState().setDirty(filePath, false);
          setNotice(null);
        } else if (disk === null) {
          setNotice({ kind: "gone" });
        } else if (!dirty.current) {
          diskBase.set(filePath, disk);
          replaceFromDisk(view, disk);
          setNotice(null);
        } else {
          setNotice({ kind: "changed" });
        }
      } while (again);
      checking = false;
    };
    return watchFile(hiveId, rootPath, filePath, () => void check());
  }, [loaded, rootPath, hiveId, filePath]);

  const reload = async () => {
    const view = viewRef.current;
    if (!view) return;
    try {
      const disk = await fsClient.readFile(filePath);
      diskBase.set(filePath, disk);
      replaceFromDisk(view, disk);
      dirty.current = false;
      useDirtyStore.getState().setDirty(filePath, false);
      keptBuffer.drop(filePath);
      setNotice(null);
    } catch (failure) {
      setNotice({ kind: "save-failed", message: `cannot reload: ${errorText(failure)}` });
    }
  };

  if (error !== null) {
    return (
      <div role="alert" className="quellorn-editor-error">
        Failed to read {name}: {error}
      </div>
    );
  }
  return (
    <>
      {notice && <EditorNotice name={name} notice={notice} onReload={reload} onOverwrite={() => void saveRef.current?.(true)} onDismiss={() => setNotice(null)} />}
      {!loaded && (
        <div role="status" aria-busy="true" className="quellorn-editor-placeholder">
          Loading {name}…
        </div>
      )}
      {/* The labelled multi-line text box is the editor's own content element inside. */}
      <div
        ref={host}
        className="quellorn-editor-root"
        data-file-path={filePath}
        data-hive-id={hiveId}
        hidden={!loaded}
      />
    </>
  );
}

function EditorNotice({
  name,
  notice,
  onReload,
  onOverwrite,
  onDismiss,
}: {
  name: string;
  notice: Notice;
  onReload: () => void;
  onOverwrite: () => void;
  onDismiss: () => void;
}) {
  const text = {
    changed: `${name} changed on disk. Your unsaved edits are kept until you choose.`,
    gone: `${name} was deleted or can no longer be read on disk.`,
    conflict: notice.kind === "conflict" && notice.gone
      ? `${name} was deleted or can no longer be read on disk since you opened it. Save your version anyway?`
      : `${name} changed on disk since you opened it. Overwrite it with your version, or reload it and lose your edits?`,
    "save-failed": notice.kind === "save-failed" ? `Could not save ${name}: ${notice.message}` : "",
  }[notice.kind];
  return (
    <div role="alert" className="quellorn-editor-notice" data-testid="editor-notice" data-kind={notice.kind}>
      <span className="flex-1">{text}</span>
      {notice.kind === "conflict" && (
        <button type="button" onClick={onOverwrite}>
          {notice.gone ? "Save Anyway" : "Overwrite"}
        </button>
      )}
      {(notice.kind === "changed" || (notice.kind === "conflict" && !notice.gone)) && (
        <button type="button" onClick={onReload}>
          Reload
        </button>
      )}
      <button type="button" onClick={onDismiss}>
        {notice.kind === "changed" ? "Keep Mine" : "Dismiss"}
      </button>
    </div>
  );
}
