// The search entries of the palette and key bindings, and the pane this area brings to
// the grid. Each command acts on the current hive, and on nothing when it has no folder.
import { useEffect } from "react";
import { appBus } from "../../shell/appBus";
import { useCommandRegistry, type Command } from "../../shell/commands/commandRegistry";
import { widgetRegistry } from "../../shell/grid/widgetRegistry";
import { currentHive, useOpenHivesStore } from "../../shell/hives/openHivesStore";
import { fileTreeStoreFor } from "../../editor-files/fileTreeStore";
import { SearchPane } from "./SearchPanel";
import { useSearchStore } from "./searchStore";

export function registerSearchPane(): void {
  widgetRegistry.upsert("search", SearchPane);
}

function currentFolderHive(): { id: string; path: string } | null {
  const hive = currentHive(useOpenHivesStore.getState());
  return hive && hive.path !== "" ? hive : null;
}

export function openSearchPane(focusReplace: boolean, folderRelPath?: string): void {
  const hive = currentFolderHive();
  if (!hive) return;
  appBus.emit("dockview.add-pane", { kind: "search", hiveId: hive.id });
  appBus.emit("search.focus", folderRelPath === undefined ? { focusReplace } : { focusReplace, folderRelPath });
}

/** `path` relative to `root`, or the whole path when it does not lie below it. */
export function relativeToRoot(path: string, root: string): string {
  if (path === root) return "";
  for (const separator of ["/", "\\"]) {
    const prefix = root.endsWith(separator) ? root : root + separator;
    if (path.startsWith(prefix)) return path.slice(prefix.length);
  }
  return path;
}

export function searchCommands(): Command[] {
  return [
    { id: "search.find", label: "Find in Hive", category: "panes", shortcut: "Cmd+Shift+F", run: () => openSearchPane(false) },
    { id: "search.replace", label: "Find and Replace in Hive", category: "panes", shortcut: "Cmd+Shift+H", run: () => openSearchPane(true) },
    {
      id: "search.findInFolder",
      label: "Find in Folder…",
      category: "panes",
      run: () => {
        const hive = currentFolderHive();
        if (!hive) return;
        const { focused, rootPath } = fileTreeStoreFor(hive.id).getState();
        if (!focused || !rootPath) return openSearchPane(false);
        openSearchPane(false, relativeToRoot(focused, rootPath));
      },
    },
    {
      id: "search.openSelectionAsSearch",
      label: "Search for Selected Text",
      category: "panes",
      run: () => {
        const text = (window.getSelection()?.toString() ?? "").trim();
        openSearchPane(false);
        if (text !== "") setTimeout(() => useSearchStore.getState().setQuery(text), 0);
      },
    },
  ];
}

export function useSearchCommands(): void {
  useEffect(() => {
    const offs = searchCommands().map((c) => useCommandRegistry.getState().register(c));
    return () => offs.forEach((off) => off());
  }, []);
}
