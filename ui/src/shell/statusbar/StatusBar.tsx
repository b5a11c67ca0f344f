// The status bar: folder, git branch, workers, Zidoz, Vidov, linked task, account.
import { Folder, GitBranch, Hexagon, ListChecks } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { useShallow } from "zustand/react/shallow";
import { useSessionStore } from "../../account-billing/sessionStore";
import { useSettingsStore, useStatusStore } from "../../account-billing/stores";
import { shellApi } from "../shellApi";
import { Tip } from "../Tip";
import { useQueenDrawerStore } from "../frame/frameStores";
import { currentHive, isHiveViewVisible, useOpenHivesStore } from "../hives/openHivesStore";
import { useWorkerCounts, workersLabel } from "../hives/workerCounts";
import { shortenPath } from "../titlebar/platform";
import { useTaskDetailStore } from "../../tasks/taskDetailStore";
import { statusBarTitle, statusBarTooltip } from "../../tasks/taskTexts";
import { useTasksStore } from "../../tasks/tasksStore";

function Segment({ label, title, onClick, children }: { label: string; title?: string; onClick?: () => void; children: ReactNode }) {
  return (
    <Tip label={title ?? label} side="top">
      <button
        type="button"
        aria-label={label}
        className="status-segment flex h-full items-center gap-1.5 px-2 text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100"
        onClick={onClick}
      >
        {children}
      </button>
    </Tip>
  );
}

/**
 * The branch of hive `hiveId`'s folder `path` when it is a git repository with a current
 * branch, else null. An answer for a path that is no longer current is dropped.
 */
export function useGitBranch(hiveId: string | null, path: string | null): string | null {
  const [branch, setBranch] = useState<{ path: string; name: string } | null>(null);
  useEffect(() => {
    setBranch(null);
    if (!hiveId || !path) return;
    let current = true;
    (async () => {
      try {
        const name = await shellApi.currentBranch(hiveId, path);
        if (current && name !== null) setBranch({ path, name });
      } catch {
        // hidden while unknown
      }
    })();
    return () => {
      current = false;
    };
  }, [hiveId, path]);
  return branch && branch.path === path ? branch.name : null;
}

/** The current hive's focused task, shown once the page has it; a click opens it in the drawer. */
function LinkedTaskSegment({ taskId }: { taskId: string }) {
  const task = useTasksStore((s) => s.tasks.find((t) => t.id === taskId) ?? null);
  const open = useTaskDetailStore((s) => s.open);
  if (!task) return null;
  return (
    <Segment label={`Open linked task: ${task.title}`} title={statusBarTooltip(task)} onClick={() => open(task.id)}>
      <ListChecks className="h-3 w-3" />
      <span data-testid="status-linked-task">{statusBarTitle(task.title)}</span>
    </Segment>
  );
}

export function StatusBar() {
  const { hive, visible } = useOpenHivesStore(useShallow((s) => ({ hive: currentHive(s), visible: isHiveViewVisible(s) })));
  const workers = useWorkerCounts((s) => (hive ? (s.counts[hive.id] ?? 0) : 0));
  const balance = useStatusStore((s) => s.honeyBalance);
  const user = useSessionStore((s) => s.user);
  const openSettings = useSettingsStore((s) => s.openSettings);
  const toggleDrawer = useQueenDrawerStore((s) => s.toggle);
  const path = hive && hive.path !== "" ? hive.path : null;
  const branch = useGitBranch(hive?.id ?? null, path);
  const accountText = user?.name || user?.email || "Account";
  const shownBalance = balance.toLocaleString();

  return (
    <footer aria-label="Quellorn status bar" className="status-bar flex h-7 shrink-0 items-stretch border-t border-neutral-800 bg-neutral-900 text-[11px]">
      {path && (
        <Segment
          label={`Open ${path} in file manager`}
          title={path}
          onClick={() =>
            void shellApi.revealInFileManager(path).catch((error) => console.error("reveal_in_file_manager failed", error))
          }
        >
          <Folder className="h-3 w-3" />
          <span className="font-mono">{shortenPath(path)}</span>
        </Segment>
      )}
      {branch && (
        <Segment label={`Git branch — ${branch}`} title="Current git branch">
          <GitBranch className="h-3 w-3" />
          {branch}
        </Segment>
      )}
      {hive && (
        <Segment label={`${workersLabel(workers)} active`}>
          <span>{workersLabel(workers)}</span>
        </Segment>
      )}
      <Segment label={`Zidoz balance: ${shownBalance}`} onClick={() => openSettings("honey")}>
        <Hexagon className="h-3 w-3 text-amber-300" />
        <span className="tabular-nums" data-testid="status-honey">
          {shownBalance}
        </span>
      </Segment>
      {visible && (
        <Segment label="Vidov idle — open drawer" onClick={() => toggleDrawer("status-bar")}>
          <span role="img" aria-label="queen idle" className="h-2 w-2 rounded-full bg-emerald-400" />
          <span>queen idle</span>
        </Segment>
      )}
      {hive?.currentTaskId && <LinkedTaskSegment taskId={hive.currentTaskId} />}
      <div className="flex-1" />
      <Segment label={`Account menu — ${accountText}`} onClick={() => openSettings("account")}>
        <span className="flex h-4 w-4 items-center justify-center rounded-full bg-emerald-700 text-[9px] font-semibold text-white">
          {Array.from(accountText)[0]?.toUpperCase()}
        </span>
        <span>{accountText}</span>
      </Segment>
    </footer>
  );
}
