// The task entries of the palette and key bindings that this area answers ("New Hive" is the shell's).
import { useEffect } from "react";
import { useCommandRegistry, type Command } from "../shell/commands/commandRegistry";
import { appBus } from "../shell/appBus";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { useTaskDetailStore } from "./taskDetailStore";
import { quickAddAnswered } from "./quickAddRequests";
import { taskLinksApi } from "./taskLinksApi";

const openTasksPane = () => appBus.emit("dockview.add-pane", { kind: "tasks" });

/** Clears the current hive's focus here first, so the status bar follows at once. */
export async function unlinkCurrentTask(): Promise<void> {
  const hives = useOpenHivesStore.getState();
  const hive = hives.hives.find((h) => h.id === hives.currentHiveId);
  if (!hive || hive.currentTaskId === null) return;
  hives.setCurrentTaskId(hive.id, null);
  await taskLinksApi.unlink(hive.id);
}

/** A board on screen takes the request; only without one is the Tasks pane opened for it. */
function quickAdd(): void {
  const request = {};
  appBus.emit("tasks.quickAdd.open", request);
  if (quickAddAnswered(request)) return;
  openTasksPane();
  queueMicrotask(() => appBus.emit("tasks.quickAdd.open", request));
}

export function homeBoardCommands(): Command[] {
  return [
    { id: "tasks.open", label: "Open Tasks pane", category: "panes", run: openTasksPane },
    {
      id: "tasks.quickAdd",
      label: "New task…",
      category: "panes",
      shortcut: "Cmd+Shift+A",
      // Sent after the current event, so the palette has closed before the dialog takes focus.
      run: () => queueMicrotask(quickAdd),
    },
    {
      id: "tasks.detail.toggleLast",
      label: "Toggle last task detail",
      category: "panes",
      shortcut: "Cmd+Shift+T",
      run: () => useTaskDetailStore.getState().toggleLast(),
    },
    { id: "hive.link-task", label: "Link to task…", category: "hive", run: () => queueMicrotask(() => appBus.emit("hive.link-task.open", {})) },
    { id: "hive.unlink-task", label: "Unlink task", category: "hive", run: unlinkCurrentTask },
  ];
}

export function useHomeBoardCommands(): void {
  useEffect(() => {
    const offs = homeBoardCommands().map((c) => useCommandRegistry.getState().register(c));
    return () => offs.forEach((off) => off());
  }, []);
}
