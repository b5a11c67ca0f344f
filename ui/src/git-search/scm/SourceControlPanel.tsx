// The source-control panel of a hive: the repository's changes in groups, staging,
// discarding, the commit box and the branch chip. It keeps itself current from a watch of
// the hive's folder of its own.
import { useEffect, useMemo, useState } from "react";
import { ArrowDownToLine, ArrowUpFromLine } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import type { GitStatusEntry } from "../../contracts/git";
import { appBus } from "../../shell/appBus";
import { Tip } from "../../shell/Tip";
import type { PaneProps } from "../../shell/grid/widgetRegistry";
import { useOpenHivesStore } from "../../shell/hives/openHivesStore";
import { useToast } from "../../shell/toast/Toaster";
import { BranchChip } from "./BranchChip";
import { CommitBox } from "./CommitBox";
import { commitDraft, errorLine } from "./commitFlow";
import { gitApi } from "./gitApi";
import { debounced, watchRepository } from "./repoWatch";
import { scmApi } from "./scmApi";
import { DiscardDialog, SignatureDialog } from "./ScmDialogs";
import { draftOf, repoViewOf, useSourceControlStore } from "./sourceControlStore";
import { STATUS_ROW_HEIGHT, StatusGroup, type RowHandlers } from "./StatusGroup";
import { diffSidesOf, statusGroups, type GroupKind } from "./statusGroups";
import "./scm.css";

export const PANEL_REFRESH_DELAY_MS = 300;
const LATER = "Coming in v1.1";

type RepoCheck = "checking" | "repository" | "not-a-repository";

/** Registers the hive's folder, then asks whether it is a repository (a failure counts as no). */
function useRepositoryCheck(hiveId: string, root: string): RepoCheck {
  const [check, setCheck] = useState<{ root: string; state: RepoCheck }>({ root, state: "checking" });
  useEffect(() => {
    let live = true;
    setCheck({ root, state: "checking" });
    void useSourceControlStore.getState().loadPrefs(hiveId);
    (async () => {
      try {
        await scmApi.registerHiveRoot(hiveId, root);
        return (await gitApi.isRepo(root)) === true;
      } catch (error) {
        console.warn("[source-control] repository check failed", error);
        return false;
      }
    })().then((isRepo) => {
      if (live) setCheck({ root, state: isRepo ? "repository" : "not-a-repository" });
    });
    return () => {
      live = false;
    };
  }, [hiveId, root]);
  return check.root === root ? check.state : "checking";
}

/**
 * Refreshes once, again once its watch runs (changes before that were heard by nobody), and
 * 300 ms after the last change below the folder, while mounted. The watch, which walks the
 * whole folder, starts once the first refresh is over instead of slowing it down.
 */
function useLiveStatus(hiveId: string, root: string, active: boolean) {
  useEffect(() => {
    if (!active) return;
    let live = true;
    let stop = () => {};
    const refresh = () => useSourceControlStore.getState().refresh(root).catch(() => {});
    const later = debounced(() => void refresh(), PANEL_REFRESH_DELAY_MS);
    void refresh().then(() => {
      if (!live) return;
      stop = watchRepository(
        hiveId,
        root,
        () => later.schedule(),
        () => later.schedule(),
      );
    });
    return () => {
      live = false;
      stop();
      later.cancel();
    };
  }, [hiveId, root, active]);
}

function PushPullBar() {
  const button = (label: string, Icon: typeof ArrowUpFromLine) => (
    <Tip label={LATER}>
      <span>
        <button
          type="button"
          disabled
          aria-label={`${label} (${LATER})`}
          className="flex items-center gap-1 rounded-md border border-neutral-800 px-2 py-0.5 text-xs text-neutral-500"
        >
          <Icon className="h-3.5 w-3.5" aria-hidden />
          {label}
        </button>
      </span>
    </Tip>
  );
  return (
    <footer className="mt-auto flex gap-2 border-t border-neutral-800 px-3 py-2">
      {button("Pull", ArrowDownToLine)}
      {button("Push", ArrowUpFromLine)}
    </footer>
  );
}

export function SourceControlPanel({ hiveId, root }: { hiveId: string; root: string }) {
  const check = useRepositoryCheck(hiveId, root);
  useLiveStatus(hiveId, root, check === "repository");
  const view = useSourceControlStore((s) => repoViewOf(s, root));
  const draft = useSourceControlStore(useShallow((s) => draftOf(s, hiveId)));
  const { toast } = useToast();
  const [discardPaths, setDiscardPaths] = useState<string[] | null>(null);
  const [signatureOpen, setSignatureOpen] = useState(false);
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  // The rows that fit the scroller are drawn with the groups, and no more.
  const groups = useMemo(
    () => (view.status ? statusGroups(view.status, scroller ? Math.ceil(scroller.clientHeight / STATUS_ROW_HEIGHT) + 1 : undefined) : []),
    [view.status, scroller],
  );

  const handlers = useMemo<RowHandlers>(() => {
    const store = () => useSourceControlStore.getState();
    const quiet = (what: string) => (error: unknown) => console.warn(`[source-control] ${what} failed`, error);
    return {
      open(entry: GitStatusEntry, kind: GroupKind) {
        appBus.emit("diff-viewer.open", {
          hiveId,
          root,
          path: entry.path,
          oldPath: entry.old_path ?? null,
          status: entry.status,
          ...diffSidesOf(kind),
        });
      },
      stage: (path) => void store().stage(root, [path]).catch(quiet("stage")),
      unstage: (path) => void store().unstage(root, [path]).catch(quiet("unstage")),
      discard: (path) => setDiscardPaths([path]),
    };
  }, [hiveId, root]);

  if (check === "checking") return <p className="p-4 text-sm text-neutral-500">Loading…</p>;
  if (check === "not-a-repository") {
    return (
      <div className="p-4 text-sm text-neutral-400">
        <p>This Hive is not a git repository.</p>
        <p className="mt-1 text-neutral-500">
          Run <code className="rounded bg-neutral-800 px-1 text-neutral-200">git init</code> in the terminal to enable source control.
        </p>
      </div>
    );
  }

  const submit = async () => {
    const outcome = await commitDraft(hiveId, root);
    if (outcome.kind === "committed") toast({ title: "Committed", description: outcome.shortId, variant: "success" });
    else if (outcome.kind === "no_signature") setSignatureOpen(true);
    else toast({ title: "Commit failed", description: outcome.text, variant: "error" });
  };
  const onGroupAction = (kind: GroupKind) => {
    const store = useSourceControlStore.getState();
    const run = kind === "staged" ? store.unstageAll(root) : store.stageAll(root);
    void run.catch((error) => console.warn("[source-control] group action failed", error));
  };

  return (
    <div className="flex h-full min-h-0 flex-col bg-neutral-950 text-neutral-200" data-source-control={root}>
      <div className="flex items-center gap-2 border-b border-neutral-800 px-3 py-2">
        <BranchChip current={view.currentBranch} branches={view.branches} />
      </div>
      {view.lastError && (
        <p role="alert" className="border-b border-red-900/60 bg-red-950/40 px-3 py-1 text-xs text-red-200">
          {view.lastError.message ?? view.lastError.code}
        </p>
      )}
      <div ref={setScroller} className="min-h-0 flex-1 overflow-y-auto">
        {view.status === null && view.loading && <p className="p-4 text-sm text-neutral-500">Loading…</p>}
        {view.status !== null && groups.length === 0 && <p className="px-3 py-2 text-xs text-neutral-500">No changes.</p>}
        {scroller &&
          groups.map((group) => (
            <StatusGroup key={group.kind} group={group} handlers={handlers} onGroupAction={onGroupAction} scroller={scroller} />
          ))}
        <CommitBox
          message={draft.message}
          signoff={draft.signoff}
          committing={draft.committing}
          stagedCount={view.status?.staged.length ?? 0}
          onMessage={(message) => useSourceControlStore.getState().setMessage(hiveId, message)}
          onSignoff={(signoff) => useSourceControlStore.getState().setSignoff(hiveId, signoff)}
          onSubmit={() => void submit()}
        />
      </div>
      <PushPullBar />
      <DiscardDialog
        paths={discardPaths}
        onCancel={() => setDiscardPaths(null)}
        onDiscard={async (paths) => {
          try {
            await useSourceControlStore.getState().discard(root, paths);
          } catch (error) {
            toast({ title: "Discard failed", description: errorLine(error), variant: "error" });
          } finally {
            setDiscardPaths(null);
          }
        }}
      />
      <SignatureDialog
        open={signatureOpen}
        onCancel={() => setSignatureOpen(false)}
        onSave={async (name, email) => {
          await useSourceControlStore.getState().setSignature(root, name, email);
          const outcome = await commitDraft(hiveId, root);
          if (outcome.kind === "committed") {
            setSignatureOpen(false);
            toast({ title: "Committed", description: outcome.shortId, variant: "success" });
          } else {
            throw outcome.kind === "no_signature" ? { code: "no_signature" } : { code: "other", message: outcome.text };
          }
        }}
      />
    </div>
  );
}

/** The pane kind "source-control": its `hiveId` parameter names the hive whose folder it shows. */
export function SourceControlPane({ params }: PaneProps) {
  const hiveId = typeof params.hiveId === "string" && params.hiveId !== "" ? params.hiveId : null;
  const hive = useOpenHivesStore((s) => (hiveId ? s.hives.find((h) => h.id === hiveId) : undefined));
  if (hiveId === null) {
    return (
      <p role="alert" className="p-4 text-sm text-red-300">
        Source Control pane is missing required param (hiveId).
      </p>
    );
  }
  if (!hive || hive.path === "") return <p className="p-4 text-sm text-neutral-400">Hive has no path — open a folder to enable source control.</p>;
  return <SourceControlPanel hiveId={hiveId} root={hive.path} />;
}
