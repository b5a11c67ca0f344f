// The diff pane: one file's changes between two states of a repository, inline or side by
// side, with buttons that stage, unstage or discard single hunks.
import { useEffect, useMemo, useState } from "react";
import { RefreshCw } from "lucide-react";
import { buttonClass, Dialog } from "../../../shell/Dialog";
import { cn } from "../../../shell/cn";
import { Tip } from "../../../shell/Tip";
import type { PaneProps } from "../../../shell/grid/widgetRegistry";
import { DIFF_SIDES, type DiffSide } from "../../../contracts/git";
import { debounced, watchRepository } from "../repoWatch";
import { splitPath } from "../statusGroups";
import { InlineBody, SideBySideBody } from "./DiffBodies";
import { DIFF_LINE_LIMIT, limitHunks } from "./diffRows";
import { DEFAULT_LAYOUT, diffKey, type DiffLayout, type DiffParams } from "./diffTypes";
import { useDiffViewerStore } from "./diffViewerStore";
import { applyHunkAction, DISCARD_HUNK_QUESTION, hunkActionsOf, type HunkAction } from "./hunkActions";
import { changeConcernsDiff } from "./diffWatch";
import "../scm.css";

export const SIDE_BY_SIDE_MIN_WIDTH = 1100;
export const DIFF_REFRESH_DELAY_MS = 200;

function useWindowAtLeast(width: number): boolean {
  const [wide, setWide] = useState(() => window.innerWidth >= width);
  useEffect(() => {
    const update = () => setWide(window.innerWidth >= width);
    update();
    window.addEventListener("resize", update);
    return () => window.removeEventListener("resize", update);
  }, [width]);
  return wide;
}

const asSide = (value: unknown, fallback: DiffSide): DiffSide =>
  typeof value === "string" && (DIFF_SIDES as readonly string[]).includes(value) ? (value as DiffSide) : fallback;
const asText = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);

/** The pane kind "diff": its parameters name the hive, the repository folder and the file. */
export function DiffPane({ params }: PaneProps) {
  const hiveId = asText(params.hiveId);
  const root = asText(params.root);
  const file = asText(params.file);
  if (hiveId === null || root === null || file === null) {
    return (
      <p role="alert" className="p-4 text-sm text-red-300">
        Diff pane is missing required params (hiveId, root, file).
      </p>
    );
  }
  return (
    <DiffViewer
      hiveId={hiveId}
      root={root}
      file={file}
      oldPath={asText(params.oldPath)}
      from={asSide(params.from, "head")}
      to={asSide(params.to, "workdir")}
      {...(asText(params.commitA) ? { commitA: asText(params.commitA)! } : {})}
      {...(asText(params.commitB) ? { commitB: asText(params.commitB)! } : {})}
    />
  );
}

function DiffHeader({
  file,
  oldPath,
  layout,
  wide,
  onLayout,
  onRefresh,
}: {
  file: string;
  oldPath: string | null;
  layout: DiffLayout;
  wide: boolean;
  onLayout(layout: DiffLayout): void;
  onRefresh(): void;
}) {
  const layoutButton = (value: DiffLayout, label: string, disabled = false) => (
    <button
      type="button"
      aria-pressed={layout === value}
      disabled={disabled}
      className="whitespace-nowrap rounded px-2 py-0.5 text-xs text-neutral-300 hover:bg-neutral-800 disabled:opacity-40 aria-pressed:bg-neutral-700 aria-pressed:text-neutral-100"
      onClick={() => onLayout(value)}
    >
      {label}
    </button>
  );
  return (
    <header className="flex shrink-0 items-center gap-2 border-b border-neutral-800 px-3 py-1.5 text-sm">
      <span className="min-w-0 truncate font-medium text-neutral-100">
        {splitPath(file).name}
        {oldPath !== null && oldPath !== file && (
          <>
            {" — was "}
            <em className="text-neutral-400">{splitPath(oldPath).name}</em>
          </>
        )}
      </span>
      <fieldset className="ml-auto flex shrink-0 items-center gap-1 rounded-md border border-neutral-800 p-0.5">
        <legend className="sr-only">Layout</legend>
        {layoutButton("side-by-side", "Side-by-side", !wide)}
        {layoutButton("inline", "Inline")}
      </fieldset>
      <Tip label="Refresh diff">
        <button type="button" aria-label="Refresh" className="rounded p-1 text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100" onClick={onRefresh}>
          <RefreshCw className="h-3.5 w-3.5" />
        </button>
      </Tip>
    </header>
  );
}

export function DiffViewer(props: DiffParams) {
  const { hiveId, root, file, oldPath, from, to, commitA, commitB } = props;
  const params = useMemo<DiffParams>(
    () => ({ hiveId, root, file, oldPath, from, to, ...(commitA ? { commitA } : {}), ...(commitB ? { commitB } : {}) }),
    [hiveId, root, file, oldPath, from, to, commitA, commitB],
  );
  const key = diffKey(params);
  const entry = useDiffViewerStore((s) => s.entries[key]);
  const chosenLayout = useDiffViewerStore((s) => s.layoutByHive[hiveId] ?? DEFAULT_LAYOUT);
  const wide = useWindowAtLeast(SIDE_BY_SIDE_MIN_WIDTH);
  const layout: DiffLayout = wide ? chosenLayout : "inline";
  const [busyHunk, setBusyHunk] = useState<number | null>(null);
  const [discardAsked, setDiscardAsked] = useState<number | null>(null);

  useEffect(() => {
    const store = useDiffViewerStore.getState();
    void store.open(params);
    return () => store.close(diffKey(params));
  }, [params]);

  useEffect(() => {
    void useDiffViewerStore.getState().loadLayout(hiveId);
  }, [hiveId]);

  // Reads again once the watch runs: a change made between the first read and then was heard by nobody.
  useEffect(() => {
    const later = debounced(() => void useDiffViewerStore.getState().refresh(params), DIFF_REFRESH_DELAY_MS);
    const stop = watchRepository(
      hiveId,
      root,
      (event) => {
        if (changeConcernsDiff(event.path, params)) later.schedule();
      },
      () => later.schedule(),
    );
    return () => {
      stop();
      later.cancel();
    };
  }, [hiveId, root, params]);

  const actions = useMemo(() => hunkActionsOf(params), [params]);
  const limited = useMemo(() => {
    if (!entry?.file) return null;
    return limitHunks(entry.file.hunks, entry.loadAllRequested ? Number.POSITIVE_INFINITY : DIFF_LINE_LIMIT);
  }, [entry?.file, entry?.loadAllRequested]);

  const runAction = async (hunkIndex: number, action: HunkAction) => {
    const diffFile = entry?.file;
    if (!diffFile) return;
    setBusyHunk(hunkIndex);
    try {
      await applyHunkAction(root, diffFile, hunkIndex, action);
      await useDiffViewerStore.getState().refresh(params);
    } catch (error) {
      console.warn(`[diff-viewer] ${action} hunk failed`, error);
    } finally {
      setBusyHunk(null);
    }
  };
  const onAction = (hunkIndex: number, action: HunkAction) => {
    if (action === "discard") setDiscardAsked(hunkIndex);
    else void runAction(hunkIndex, action);
  };
  const buttons = { actions, busyHunk, onAction };

  let body: JSX.Element;
  if (!entry || entry.loading && entry.fetchedAt === 0) body = <p className="p-4 text-sm text-neutral-500">Loading diff…</p>;
  else if (entry.error) {
    body = (
      <p role="alert" className="p-4 text-sm text-red-300">
        Could not load diff: {entry.error.code}
        {entry.error.message ? ` — ${entry.error.message}` : ""}
      </p>
    );
  } else if (!entry.file || !limited) body = <p className="p-4 text-sm text-neutral-500">No changes for this file.</p>;
  else {
    const f = entry.file;
    const renamed = f.status === "renamed" && f.old_path && f.new_path && f.old_path !== f.new_path;
    body = (
      <div className="flex min-h-0 flex-1 flex-col">
        {renamed && (
          <p className="border-b border-neutral-800 px-3 py-1 text-xs text-neutral-400">
            Renamed: <code>{f.old_path}</code> → <code>{f.new_path}</code>
          </p>
        )}
        {limited.cut && (
          <p className="flex items-center gap-2 border-b border-amber-900/60 bg-amber-950/40 px-3 py-1 text-xs text-amber-200">
            Large diff — showing first {DIFF_LINE_LIMIT} lines.
            <button type="button" className={cn(buttonClass.secondary, "px-2 py-0.5 text-xs")} onClick={() => useDiffViewerStore.getState().setLoadAll(key, true)}>
              Load all
            </button>
          </p>
        )}
        {f.binary ? (
          <p className="p-4 text-sm text-neutral-500">Binary file changed (cannot preview)</p>
        ) : (
          <div className="min-h-0 flex-1">
            {layout === "inline" ? (
              <InlineBody path={file} shown={limited.shown} buttons={buttons} />
            ) : (
              <SideBySideBody path={file} shown={limited.shown} buttons={buttons} />
            )}
          </div>
        )}
      </div>
    );
  }

  return (
    <section aria-label={`Diff of ${file}`} className="diff-viewer flex h-full w-full flex-col bg-neutral-950 text-neutral-200" data-diff-key={key} data-layout={layout}>
      <DiffHeader
        file={file}
        oldPath={oldPath}
        layout={layout}
        wide={wide}
        onLayout={(next) => void useDiffViewerStore.getState().setLayout(hiveId, next)}
        onRefresh={() => void useDiffViewerStore.getState().refresh(params)}
      />
      {body}
      <Dialog open={discardAsked !== null} onOpenChange={(open) => !open && setDiscardAsked(null)} title="Discard Hunk" description={DISCARD_HUNK_QUESTION}>
        <div className="flex justify-end gap-2">
          <button type="button" className={buttonClass.secondary} onClick={() => setDiscardAsked(null)}>
            Cancel
          </button>
          <button
            type="button"
            className={buttonClass.danger}
            onClick={() => {
              const hunk = discardAsked;
              setDiscardAsked(null);
              if (hunk !== null) void runAction(hunk, "discard");
            }}
          >
            Discard
          </button>
        </div>
      </Dialog>
    </section>
  );
}
