// The palette entries and key-bound commands of quick open, the symbol navigator and go
// to definition, and what the main screen runs for them.
import { useEffect } from "react";
import { useCommandRegistry, type Command } from "../../shell/commands/commandRegistry";
import { currentOrLastEditorFile } from "./editorContext";
import { runGotoDefinition } from "./gotoDefinition";
import { useQuickOpenStore } from "./quickOpenStores";
import { useSymbolNavigatorStore } from "./SymbolNavigator";

export function quickOpenCommands(): Command[] {
  const open = (initialQuery?: string) => () => useQuickOpenStore.getState().open({ by: "command-palette", ...(initialQuery ? { initialQuery } : {}) });
  return [
    { id: "quickOpen.files", label: "Go to File…", category: "panes", shortcut: "Cmd+P", run: open() },
    { id: "quickOpen.lines", label: "Go to Line in File…", category: "panes", run: open(":") },
  ];
}

export function symbolCommands(): Command[] {
  return [
    {
      id: "quickOpen.symbols",
      label: "Go to Symbol in File…",
      category: "panes",
      shortcut: "Cmd+Shift+O",
      run: () => useSymbolNavigatorStore.getState().open(currentOrLastEditorFile()),
    },
    { id: "editor.gotoDefinition", label: "Go to Definition (within file)", category: "panes", shortcut: "F12", run: () => runGotoDefinition() },
  ];
}

export function useNavigationCommands(): void {
  useEffect(() => {
    const registry = useCommandRegistry.getState();
    const offs = [...quickOpenCommands(), ...symbolCommands()].map((c) => registry.register(c));
    return () => offs.forEach((off) => off());
  }, []);
}
