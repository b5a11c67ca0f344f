// The task entries of the palette and key bindings that this area answers ("New Hive" is the shell's).
import { useEffect } from "react";
import { useCommandRegistry, type Command } from "../shell/commands/commandRegistry";
import { appBus } from "../shell/appBus";

export function homeBoardCommands(): Command[] {
  return [
    {
      id: "tasks.quickAdd",
      label: "New task…",
      category: "panes",
      shortcut: "Cmd+Shift+A",
      // Sent after the current event, so the palette has closed before the dialog takes focus.
      run: () => queueMicrotask(() => appBus.emit("tasks.quickAdd.open", {})),
    },
  ];
}

export function useHomeBoardCommands(): void {
  useEffect(() => {
    const offs = homeBoardCommands().map((c) => useCommandRegistry.getState().register(c));
    return () => offs.forEach((off) => off());
  }, []);
}
