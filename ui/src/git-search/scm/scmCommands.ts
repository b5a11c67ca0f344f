// The source-control entries of the palette and key bindings, and the panes this area
// brings to the grid. Each command acts on the current hive's folder, and on nothing when
// there is no hive or it has no folder.
import { useEffect } from "react";
import { appBus } from "../../shell/appBus";
import { useCommandRegistry, type Command } from "../../shell/commands/commandRegistry";
import { widgetRegistry } from "../../shell/grid/widgetRegistry";
import { currentHive, useOpenHivesStore } from "../../shell/hives/openHivesStore";
import { DiffPane } from "./diff/DiffViewer";
import { commitDraft } from "./commitFlow";
import { SourceControlPane } from "./SourceControlPanel";
import { draftOf, useSourceControlStore } from "./sourceControlStore";

export function registerSourceControlPanes(): void {
  widgetRegistry.upsert("source-control", SourceControlPane);
  widgetRegistry.upsert("diff", DiffPane);
}

function currentFolder(): { hiveId: string; root: string } | null {
  const hive = currentHive(useOpenHivesStore.getState());
  return hive && hive.path !== "" ? { hiveId: hive.id, root: hive.path } : null;
}

const onCurrent = (action: (hive: { hiveId: string; root: string }) => Promise<unknown> | void) => async () => {
  const hive = currentFolder();
  if (hive) await action(hive);
};

const logged = (what: string) => (error: unknown) => console.warn(`[source-control] ${what} failed`, error);

export function sourceControlCommands(): Command[] {
  const store = () => useSourceControlStore.getState();
  return [
    {
      id: "git.open",
      label: "Open Source Control",
      category: "panes",
      shortcut: "Cmd+Shift+G",
      run: onCurrent(({ hiveId }) => appBus.emit("dockview.add-pane", { kind: "source-control", hiveId })),
    },
    { id: "git.refresh", label: "Refresh Source Control", category: "panes", run: onCurrent(({ root }) => store().refresh(root).catch(logged("refresh"))) },
    { id: "git.stageAll", label: "Stage All Changes", category: "panes", run: onCurrent(({ root }) => store().stageAll(root).catch(logged("stage all"))) },
    { id: "git.unstageAll", label: "Unstage All", category: "panes", run: onCurrent(({ root }) => store().unstageAll(root).catch(logged("unstage all"))) },
    {
      id: "git.commit",
      label: "Commit staged changes",
      category: "panes",
      run: onCurrent(async ({ hiveId, root }) => {
        await store().loadPrefs(hiveId);
        if (draftOf(store(), hiveId).message.trim() === "") return;
        const outcome = await commitDraft(hiveId, root);
        if (outcome.kind !== "committed") console.warn("[source-control] commit failed", outcome);
      }),
    },
  ];
}

export function useSourceControlCommands(): void {
  useEffect(() => {
    const offs = sourceControlCommands().map((c) => useCommandRegistry.getState().register(c));
    return () => offs.forEach((off) => off());
  }, []);
}
