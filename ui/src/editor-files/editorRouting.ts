// Which editor pane a request to open a file goes to, the tab commands of the palette and
// key bindings, and what the main screen starts for the editor when it mounts.
import { useEffect } from "react";
import { appBus, type AppBusEvents } from "../shell/appBus";
import { useCommandRegistry, type Command } from "../shell/commands/commandRegistry";
import { pendingCursor, pendingFocus } from "./editorBuffers";
import { editorStateApi } from "./editorStateApi";
import { useEditorTabsStore } from "./editorTabsStore";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { revealInFileManager } from "./treeActions";

let focusedPane: string | null = null;
// Editor panes on screen, in the order they mounted: a stored pane whose grid pane was
// closed keeps its tabs but must not swallow the files opened meanwhile.
const mountedPanes = new Set<string>();

/** Marks the pane as mounted until the returned function is called. */
export function paneMounted(paneId: string): () => void {
  mountedPanes.add(paneId);
  return () => {
    mountedPanes.delete(paneId);
  };
}

/** The editor pane that last had the keyboard, while it is mounted. */
export function focusedEditorPane(): string | null {
  return focusedPane;
}

export function setFocusedEditorPane(paneId: string | null): void {
  focusedPane = paneId;
}

/** Leaves the focused-pane mark only when it is still `paneId`'s (a pane going away). */
export function releaseFocusedEditorPane(paneId: string): void {
  if (focusedPane === paneId) focusedPane = null;
}

export function routeOpenFile({ filePath, cursor, openInSplit, paneId, focus }: AppBusEvents["editor.openFile"]): void {
  if (!filePath) return;
  const { byPane, open } = useEditorTabsStore.getState();
  // The panes of the hive in front come first; panes of hives in the background only take
  // a file when it names their pane.
  const current = useOpenHivesStore.getState().currentHiveId;
  const onScreen = (p: string) => mountedPanes.has(p) && (current === null || p.startsWith(`${current}:`));
  const panes = [...new Set([...Object.keys(byPane), ...mountedPanes])].filter(onScreen);
  const focused = focusedPane !== null && onScreen(focusedPane) ? focusedPane : null;
  let target: string | null = paneId ?? null;
  if (target === null) {
    if (openInSplit) target = panes.find((p) => p !== focused) ?? focused ?? panes[0] ?? null;
    else target = focused ?? panes[0] ?? null;
  }
  if (target === null) {
    if (cursor) pendingCursor.set(filePath, cursor);
    else if (focus) pendingFocus.set(filePath);
    appBus.emit("dockview.add-pane", { kind: "editor", filePath });
    return;
  }
  const shown = byPane[target]?.active === filePath;
  if (cursor) {
    if (shown) appBus.emit("editor.gotoLine", { filePath, cursor });
    else pendingCursor.set(filePath, cursor);
  } else if (focus) {
    if (shown) appBus.emit("editor.focusFile", { filePath });
    else pendingFocus.set(filePath);
  }
  open(target, filePath);
}

/** The focused editor pane and its active file, when both exist. */
function activeTab(): { paneId: string; filePath: string } | null {
  const paneId = focusedPane;
  if (paneId === null) return null;
  const filePath = useEditorTabsStore.getState().byPane[paneId]?.active ?? null;
  return filePath === null ? null : { paneId, filePath };
}

function withActive(run: (tab: { paneId: string; filePath: string }) => void) {
  return () => {
    const tab = activeTab();
    if (tab) run(tab);
  };
}

export function editorTabCommands(): Command[] {
  return [
    { id: "editor.tab.close", label: "Close Tab", category: "panes", shortcut: "Cmd+W", run: withActive(({ paneId }) => appBus.emit("editor.tab.close-active", { paneId })) },
    { id: "editor.tab.closeOthers", label: "Close Other Tabs", category: "panes", run: withActive((t) => appBus.emit("editor.tab.close-others", t)) },
    { id: "editor.tab.closeToRight", label: "Close Tabs to the Right", category: "panes", run: withActive((t) => appBus.emit("editor.tab.close-to-right", t)) },
    { id: "editor.tab.closeAll", label: "Close All Tabs", category: "panes", run: withActive(({ paneId }) => appBus.emit("editor.tab.close-all", { paneId })) },
    { id: "editor.tab.revealInTree", label: "Reveal in File Tree", category: "panes", run: withActive(({ filePath }) => appBus.emit("file-tree.reveal", { filePath })) },
    { id: "editor.tab.revealInFinder", label: "Reveal in Finder/Explorer", category: "panes", run: withActive(({ filePath }) => void revealInFileManager(filePath)) },
    { id: "editor.tab.reopenClosed", label: "Reopen Closed Tab", category: "panes", shortcut: "Cmd+Shift+T", run: () => {
      const paneId = focusedPane;
      if (paneId !== null && useEditorTabsStore.getState().byPane[paneId]) appBus.emit("editor.tab.reopen-closed", { paneId });
    } },
  ];
}

/** Loads the stored tabs (none when that fails). */
export async function hydrateEditorTabs(): Promise<void> {
  let rows: Awaited<ReturnType<typeof editorStateApi.listAllTabs>> = [];
  try {
    rows = await editorStateApi.listAllTabs();
  } catch (error) {
    console.error("[editor-tabs] loading stored tabs failed", error);
  }
  useEditorTabsStore.getState().hydrate(rows);
}

/** The editor's part of the main screen: open-file routing, the tab commands and the stored tabs. */
export function useEditorCommands(): void {
  useEffect(() => {
    const off = appBus.on("editor.openFile", routeOpenFile);
    const registry = useCommandRegistry.getState();
    const unregister = editorTabCommands().map((command) => registry.register(command));
    void hydrateEditorTabs();
    return () => {
      off();
      for (const u of unregister) u();
    };
  }, []);
}
