// The hive and task entries of the palette and key bindings that this area answers.
import { useEffect } from "react";
import { useCommandRegistry, type Command } from "../shell/commands/commandRegistry";
import { useWizardStore } from "../hives-home/wizard/wizardStore";

export const QUICK_ADD_EVENT = "tasks.quickAdd.open";

export function homeBoardCommands(): Command[] {
  return [
    { id: "hive.new", label: "New Hive", category: "hive", shortcut: "Cmd+N", run: () => useWizardStore.getState().openWizard() },
    {
      id: "tasks.quickAdd",
      label: "New task…",
      category: "panes",
      shortcut: "Cmd+Shift+A",
      // Sent after the current event, so the palette has closed before the dialog takes focus.
      run: () => queueMicrotask(() => window.dispatchEvent(new CustomEvent(QUICK_ADD_EVENT, { detail: {} }))),
    },
  ];
}

export function useHomeBoardCommands(): void {
  useEffect(() => {
    const offs = homeBoardCommands().map((c) => useCommandRegistry.getState().register(c));
    return () => offs.forEach((off) => off());
  }, []);
}
