// The palette entries and key-bound commands of quick open, the symbol navigator and go
// to definition, and what the main screen runs for them.
import { useEffect } from "react";
import { useCommandRegistry, type Command } from "../../shell/commands/commandRegistry";
import { useQuickOpenStore } from "./quickOpenStores";

export function quickOpenCommands(): Command[] {
  const open = (initialQuery?: string) => () => useQuickOpenStore.getState().open({ by: "command-palette", ...(initialQuery ? { initialQuery } : {}) });
  return [
    { id: "quickOpen.files", label: "Go to File…", category: "panes", shortcut: "Cmd+P", run: open() },
    { id: "quickOpen.lines", label: "Go to Line in File…", category: "panes", run: open(":") },
  ];
}

export function useNavigationCommands(): void {
  useEffect(() => {
    const registry = useCommandRegistry.getState();
    const offs = quickOpenCommands().map((c) => registry.register(c));
    return () => offs.forEach((off) => off());
  }, []);
}
