// The memory pane: starts the hive's memory server, then lists, searches and filters its
// memories, creates new ones, shows the orphans, and opens one in the note editor.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import type { MemoryType } from "../contracts/memory";
import { errorText } from "../contracts/errorText";
import { cn } from "../shell/cn";
import { buttonClass } from "../shell/Dialog";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { CreateMemoryDialog } from "./CreateMemoryDialog";
import { registerMemoryRoot, type ConnectionsClient, type MemoryClient } from "./memoryApi";
import { MemoryCards, SearchResults } from "./MemoryCards";
import { useConnectionsClient, useMemoryClient } from "./memoryClients";
import { useMemoryEvents } from "./memoryEvents";
import { createListLoader } from "./memoryList";
import { useMemorySearch } from "./memorySearch";
import { useMemoryStore, type MemorySort } from "./memoryStore";
import { NoteEditor } from "./editor/NoteEditor";
import { OrphansSidebar } from "./OrphansSidebar";
import { openGraphPane } from "./openGraphPane";
import "./memory.css";

export const SUBPROCESS_FAILED_TEXT = "Memory subprocess failed; try restart.";

export interface MemoryPaneProps {
  hiveId: string;
  hiveRoot: string;
  memoryScriptPath?: string;
  clientOverride?: MemoryClient;
  connectionsClientOverride?: ConnectionsClient;
  embeddingsUnavailable?: boolean;
}

const TYPE_FILTERS: MemoryType[] = ["project", "reference", "user", "feedback"];
/** The toolbar's buttons are as short as its other controls, so that it stays one row. */
const TOOLBAR_BUTTON = "px-2 py-0.5 text-xs";
const SORTS: [MemorySort, string][] = [
  ["updated_desc", "Recently updated"],
  ["updated_asc", "Oldest first"],
  ["name_asc", "Name (A→Z)"],
];

/**
 * Starts the server once per mounted pane. The hive folder is registered first (the
 * backend runs a server only for a known hive root), and the list is loaded only once
 * the start has answered, so the first load never meets a server that is not there yet.
 */
function useServerStart(props: MemoryPaneProps, client: MemoryClient) {
  const [startError, setStartError] = useState<string | null>(null);
  const [started, setStarted] = useState(props.clientOverride !== undefined);
  const attempted = useRef(false);
  const { hiveId, hiveRoot, memoryScriptPath, clientOverride } = props;

  const start = useCallback(async () => {
    await registerMemoryRoot(hiveId, hiveRoot);
    await client.startSupervisor(memoryScriptPath === undefined ? {} : { scriptPath: memoryScriptPath });
  }, [client, hiveId, hiveRoot, memoryScriptPath]);

  useEffect(() => {
    if (clientOverride !== undefined || attempted.current) {
      setStarted(true);
      return;
    }
    attempted.current = true;
    start().then(
      () => setStarted(true),
      (failure: unknown) => setStartError(errorText(failure)),
    );
  }, [clientOverride, start]);

  return { started, setStarted, startError, setStartError, start };
}

export function MemoryPane(props: MemoryPaneProps) {
  const defaultClient = useMemoryClient(props.hiveRoot);
  const defaultConnections = useConnectionsClient(props.hiveRoot);
  const client = props.clientOverride ?? defaultClient;
  const connections = props.connectionsClientOverride ?? defaultConnections;
  const { started, setStarted, startError, setStartError, start } = useServerStart(props, client);
  const state = useMemoryStore(
    useShallow((s) => ({
      view: s.view,
      filters: s.filters,
      sort: s.sort,
      selectedId: s.selectedId,
      searchQuery: s.searchQuery,
      items: s.items,
      total: s.total,
      status: s.status,
      errorMessage: s.errorMessage,
    })),
  );
  const currentHiveId = useOpenHivesStore((s) => s.currentHiveId);
  const loader = useMemo(() => createListLoader(client), [client]);
  const search = useMemorySearch(client, state.searchQuery);
  const store = useMemoryStore.getState;

  const reload = useCallback(() => {
    const { filters, sort } = useMemoryStore.getState();
    void loader(filters, sort);
  }, [loader]);

  useEffect(() => {
    if (started) reload();
  }, [started, reload, state.filters, state.sort]);

  useMemoryEvents({
    onIndexed: () => started && reload(),
    onDeleted: () => started && reload(),
    onBulkIndexed: () => started && reload(),
    onSubprocessFailed: () => useMemoryStore.getState().setStatus("error", SUBPROCESS_FAILED_TEXT),
  });

  const restart = async () => {
    setStartError(null);
    store().setStatus("loading");
    try {
      await client.restartSupervisor();
      await start();
      setStarted(true);
      store().setItems([], 0);
      reload();
    } catch (failure) {
      store().setStatus("error", errorText(failure));
    }
  };

  const shownError = startError ?? (state.status === "error" ? state.errorMessage : null);
  const select = (id: string) => store().setSelected(id);

  if (state.selectedId !== null && started && shownError === null) {
    return (
      <div className="memory-pane" data-testid="memory-pane">
        <NoteEditor
          key={state.selectedId}
          client={client}
          connections={connections}
          memoryId={state.selectedId}
          embeddingsUnavailable={props.embeddingsUnavailable}
          onClose={() => store().setSelected(null)}
        />
        <CreateMemoryDialog client={client} onCreated={reload} />
      </div>
    );
  }

  const tags = [...new Set(state.items.flatMap((i) => i.tags))].sort();
  const firstLoad = state.status === "loading" && state.items.length === 0;
  let body;
  if (search.active) {
    if (search.searching && search.hits.length === 0) body = <p className="memory-note">searching…</p>;
    else if (search.error !== null) body = <p className="memory-note text-red-300">search failed: {search.error}</p>;
    else if (search.hits.length === 0) body = <p className="memory-note">No matches yet — keep typing or clear the search.</p>;
    else body = <SearchResults hits={search.hits} onSelect={select} />;
  } else if (firstLoad) {
    body = <p className="memory-note">loading memories…</p>;
  } else if (state.status === "ready" && state.items.length === 0 && startError === null) {
    body = (
      <div className="memory-empty">
        <h3 className="text-base font-semibold text-neutral-100">No memories yet</h3>
        <p className="max-w-md text-center text-sm text-neutral-400">
          Memories are markdown notes the Vidov and Drones consult during planning. Create your first one to seed this Hive’s knowledge graph.
        </p>
        <button type="button" className={buttonClass.primary} onClick={() => store().openCreateDialog()}>
          Create your first memory
        </button>
      </div>
    );
  } else {
    body = <MemoryCards items={state.items} view={state.view} selectedId={state.selectedId} onSelect={select} />;
  }
  const showOrphans = !search.active && state.items.length > 0 && !firstLoad && started && shownError === null;

  return (
    <div className="memory-pane" data-testid="memory-pane">
      <header className="memory-pane__header">
        <div className="flex flex-wrap items-center gap-2" role="toolbar" aria-label="Memory toolbar">
          <span className="text-xs text-neutral-300">
            <b className="text-neutral-100">{state.total}</b> memories
          </span>
          <div role="group" aria-label="View mode" className="memory-segmented">
            {(["list", "grid"] as const).map((v) => (
              <button key={v} type="button" aria-pressed={state.view === v} onClick={() => store().setView(v)}>
                {v === "list" ? "List" : "Grid"}
              </button>
            ))}
          </div>
          <select aria-label="Sort order" className="memory-select" value={state.sort} onChange={(e) => store().setSort(e.target.value as MemorySort)}>
            {SORTS.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
          <span className="ml-auto" />
          <button
            type="button"
            className={cn(buttonClass.secondary, TOOLBAR_BUTTON)}
            aria-label="Open Graph view"
            disabled={currentHiveId === null}
            onClick={openGraphPane}
          >
            Graph
          </button>
          <button type="button" className={cn(buttonClass.primary, TOOLBAR_BUTTON)} aria-label="Create memory" onClick={() => store().openCreateDialog()}>
            New
          </button>
        </div>
        <input
          type="search"
          aria-label="Search memories"
          placeholder="Search memories…"
          className="memory-search"
          value={state.searchQuery}
          onChange={(e) => store().setSearch(e.target.value)}
        />
        {!search.active && (
          <div className="flex flex-wrap items-center gap-2">
            <div role="group" aria-label="Filter by type" className="flex flex-wrap gap-1">
              <button type="button" className="memory-chip" aria-pressed={state.filters.type === null} onClick={() => store().setTypeFilter(null)}>
                all
              </button>
              {TYPE_FILTERS.map((t) => (
                <button
                  key={t}
                  type="button"
                  className={cn("memory-chip", `memory-chip--${t}`)}
                  aria-pressed={state.filters.type === t}
                  onClick={() => store().setTypeFilter(state.filters.type === t ? null : t)}
                >
                  {t}
                </button>
              ))}
            </div>
            {tags.length > 0 && (
              <div role="group" aria-label="Filter by tag" className="flex flex-wrap gap-1">
                {tags.map((tag) => (
                  <button key={tag} type="button" className="memory-chip" aria-pressed={state.filters.tags.includes(tag)} onClick={() => store().toggleTag(tag)}>
                    #{tag}
                  </button>
                ))}
              </div>
            )}
            {state.filters.tags.length > 1 && (
              <select aria-label="Tag match mode" className="memory-select" value={state.filters.tagMatch} onChange={(e) => store().setTagMatch(e.target.value as "any" | "all")}>
                <option value="any">any</option>
                <option value="all">all</option>
              </select>
            )}
          </div>
        )}
      </header>
      {shownError !== null && (
        <div role="alert" className="memory-banner">
          <span className="min-w-0 flex-1 break-words">{shownError}</span>
          <button type="button" className={buttonClass.secondary} onClick={() => void restart()}>
            Restart subprocess
          </button>
        </div>
      )}
      <div className="memory-pane__main">
        <div className="memory-pane__body">{body}</div>
        {showOrphans && (
          <aside className="memory-pane__side">
            <OrphansSidebar connections={connections} onSelect={select} />
          </aside>
        )}
      </div>
      <CreateMemoryDialog client={client} onCreated={reload} />
    </div>
  );
}
