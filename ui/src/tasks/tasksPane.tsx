// The board as the pane kind "tasks": its `hiveId` parameter picks the hive (absent: the inbox).
import { widgetRegistry, type PaneProps } from "../shell/grid/widgetRegistry";
import { TaskBoard } from "./TaskBoard";

function TasksPane({ params }: PaneProps) {
  return <TaskBoard hiveId={typeof params.hiveId === "string" ? params.hiveId : null} />;
}

export function registerTasksPane(): void {
  widgetRegistry.upsert("tasks", TasksPane);
}
