// An editor pane: its row of tabs and, below it, the active tab's file in a code editor.
// Closing tabs with unsaved edits asks first, one file after another.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { useShallow } from "zustand/react/shallow";
import { appBus } from "../shell/appBus";
import { emptyEditorText } from "./editorTexts";
import type { PaneProps } from "../shell/grid/widgetRegistry";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { discardAndClose, finishClose, saveBeforeClose, tabsToClose, type CloseKind } from "./closeTabs";
import { CodeEditor } from "./CodeEditor";
import { useDirtyStore } from "./dirtyStore";
import { keptBuffer, registerContent } from "./editorBuffers";
import { paneMounted, releaseFocusedEditorPane, setFocusedEditorPane } from "./editorRouting";
import { EditorTabBar } from "./EditorTabBar";
import { useEditorTabsStore } from "./editorTabsStore";
import { SaveChangesDialog } from "./SaveChangesDialog";
import { baseName } from "./treePaths";
import "./editorFiles.css";


/** The id of an editor pane of a hive's grid, as the grid names it. */
export const editorPaneId = (hiveId: string, paneIndex: number) => `${hiveId}:editor:${paneIndex}`;

type Answer = "save" | "discard" | "cancel";

interface Question {
  file: string;
  /** The file changed on disk since it was loaded: saving would overwrite that. */
  conflict: boolean;
  error: string | null;
  busy: boolean;
}

/**
 * The close flow of one pane: asks about each dirty file among the tabs to close, in tab
 * order, and closes the rest when every question was answered. Cancel, or a save that did
 * not happen, stops it and leaves the tabs not yet closed open.
 */
function useCloseFlow(paneId: string) {
  const [question, setQuestion] = useState<Question | null>(null);
  const answer = useRef<((a: Answer) => void) | null>(null);
  const running = useRef(false);

  const ask = (file: string, conflict: boolean, error: string | null) =>
    new Promise<Answer>((resolve) => {
      answer.current = resolve;
      setQuestion({ file, conflict, error, busy: false });
    });

  /** Asks about one dirty file until it is saved, dropped or kept; true when its tab may go. */
  const settle = async (file: string): Promise<boolean> => {
    let conflict = false;
    let error: string | null = null;
    for (;;) {
      const reply = await ask(file, conflict, error);
      if (reply === "cancel") return false;
      if (reply === "discard") {
        discardAndClose(paneId, file);
        return true;
      }
      setQuestion((q) => (q ? { ...q, busy: true } : q));
      const outcome = await saveBeforeClose(file, { overwrite: conflict });
      if (outcome === "saved") {
        useEditorTabsStore.getState().close(paneId, file);
        return true;
      }
      conflict = outcome === "changed-on-disk";
      error = conflict ? null : outcome === "no-content" ? "Its text is no longer available." : "The file could not be written.";
    }
  };

  const requestClose = async (kind: CloseKind, file: string | null) => {
    if (running.current) return;
    const pane = useEditorTabsStore.getState().byPane[paneId];
    if (!pane) return;
    const targets = tabsToClose(pane.tabs, kind, file);
    if (targets.length === 0) return;
    running.current = true;
    try {
      for (const target of targets) {
        if (!useDirtyStore.getState().isDirty(target)) continue;
        if (!(await settle(target))) return;
      }
      finishClose(paneId, kind, file);
    } finally {
      running.current = false;
      answer.current = null;
      setQuestion(null);
    }
  };

  const reply = (a: Answer) => {
    const resolve = answer.current;
    answer.current = null;
    resolve?.(a);
  };

  return { question, requestClose, reply };
}

function EditorTabsPane({ paneId, hiveId, seed }: { paneId: string; hiveId: string; seed: string | null }) {
  const { tabs, active, hydrated } = useEditorTabsStore(
    useShallow((s) => ({ tabs: s.byPane[paneId]?.tabs ?? NO_TABS, active: s.byPane[paneId]?.active ?? null, hydrated: s.hydrated })),
  );
  const rootPath = useOpenHivesStore((s) => s.hives.find((h) => h.id === hiveId)?.path || undefined);
  const { question, requestClose, reply } = useCloseFlow(paneId);
  const seeded = useRef(false);

  useEffect(() => paneMounted(paneId), [paneId]);
  useEffect(() => () => releaseFocusedEditorPane(paneId), [paneId]);

  // The file the pane was added for, once the stored tabs are known (only once per mount).
  useEffect(() => {
    if (!hydrated || seeded.current) return;
    seeded.current = true;
    if (seed && !useEditorTabsStore.getState().byPane[paneId]?.tabs.includes(seed)) useEditorTabsStore.getState().open(paneId, seed);
  }, [hydrated, seed, paneId]);

  useEffect(() => {
    const mine = (p: { paneId: string }) => p.paneId === paneId;
    const offs = [
      appBus.on("editor.tab.close-active", (p) => {
        if (!mine(p)) return;
        const file = useEditorTabsStore.getState().byPane[paneId]?.active ?? null;
        if (file !== null) void requestClose("one", file);
      }),
      appBus.on("editor.tab.close-others", (p) => mine(p) && void requestClose("others", p.filePath)),
      appBus.on("editor.tab.close-to-right", (p) => mine(p) && void requestClose("to-right", p.filePath)),
      appBus.on("editor.tab.close-all", (p) => mine(p) && void requestClose("all", null)),
      appBus.on("editor.tab.reopen-closed", (p) => mine(p) && void useEditorTabsStore.getState().popRecentlyClosed(paneId)),
    ];
    return () => offs.forEach((off) => off());
    // requestClose reads the stores when it runs; the pane id is all it is bound to.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [paneId]);

  const cycle = (event: KeyboardEvent) => {
    if (!event.ctrlKey || event.key !== "Tab" || tabs.length === 0) return;
    event.preventDefault();
    event.stopPropagation();
    const at = active === null ? -1 : tabs.indexOf(active);
    const step = event.shiftKey ? -1 : 1;
    const next = tabs[(at + step + tabs.length) % tabs.length]!;
    useEditorTabsStore.getState().setActive(paneId, next);
  };

  return (
    <div
      className="editor-tabs-pane"
      data-testid="editor-pane"
      data-pane-id={paneId}
      data-keymap-context="editor.focused"
      onFocusCapture={() => setFocusedEditorPane(paneId)}
      onPointerDownCapture={() => setFocusedEditorPane(paneId)}
      onKeyDownCapture={cycle}
    >
      <EditorTabBar
        tabs={tabs}
        active={active}
        onActivate={(file) => useEditorTabsStore.getState().setActive(paneId, file)}
        onClose={(kind, file) => void requestClose(kind, file)}
        onReorder={(from, to) => useEditorTabsStore.getState().reorder(paneId, from, to)}
      />
      <div className="editor-tabs-pane__body">
        {active === null ? (
          <div className="editor-tabs-empty">{emptyEditorText()}</div>
        ) : (
          <CodeEditor
            key={active}
            filePath={active}
            hiveId={hiveId}
            rootPath={rootPath}
            registerContent={registerContent}
            bufferContent={keptBuffer.set}
          />
        )}
      </div>
      {question && (
        <SaveChangesDialog
          name={baseName(question.file)}
          conflict={question.conflict}
          error={question.error}
          busy={question.busy}
          onCancel={() => reply("cancel")}
          onDiscard={() => reply("discard")}
          onSave={() => reply("save")}
        />
      )}
    </div>
  );
}

const NO_TABS: string[] = [];

/** The pane kind "editor": the tabs of the hive named by `hiveId`, seeded with `filePath`. */
export function EditorPane({ params }: PaneProps) {
  const hiveId = typeof params.hiveId === "string" && params.hiveId !== "" ? params.hiveId : null;
  if (hiveId === null) {
    return (
      <div role="alert" className="quellorn-editor-error">
        Editor pane is missing required param (hiveId).
      </div>
    );
  }
  const paneIndex = typeof params.paneIndex === "number" ? params.paneIndex : 0;
  const seed = typeof params.filePath === "string" && params.filePath !== "" ? params.filePath : null;
  return <EditorTabsPane paneId={editorPaneId(hiveId, paneIndex)} hiveId={hiveId} seed={seed} />;
}
