// The "search" pane: find in the hive's files with hits streaming in grouped by file,
// the search options, and Replace All.
import { ChevronDown, ChevronRight } from "lucide-react";
import { memo, useEffect, useMemo, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import { Virtuoso } from "react-virtuoso";
import { readSearchHit, type SearchHit } from "../../contracts/search";
import { appBus } from "../../shell/appBus";
import { cn } from "../../shell/cn";
import type { PaneProps } from "../../shell/grid/widgetRegistry";
import { useOpenHivesStore } from "../../shell/hives/openHivesStore";
import { Tip } from "../../shell/Tip";
import { shellToast } from "../../shell/toast/toastSink";
import { clipHitText, highlightSegments, scalarToUtf16 } from "./hitText";
import { hasUnsupportedRegexFeature, joinHivePath } from "./replace";
import { ReplaceAllDialog } from "./ReplaceAllDialog";
import { useSearchStore, type SearchPanelOpts } from "./searchStore";
import "./search.css";

export function SearchPane({ params }: PaneProps) {
  const hiveId = typeof params.hiveId === "string" && params.hiveId !== "" ? params.hiveId : null;
  // The folder alone, not the hive's record: the record is replaced whenever the hive's
  // layout is saved (half a second after any pane moves), which would redraw the whole
  // panel, a search's stream of hits included.
  const path = useOpenHivesStore((s) => (hiveId ? s.hives.find((h) => h.id === hiveId)?.path : undefined));
  if (hiveId === null) {
    return (
      <p role="alert" className="p-4 text-sm text-red-300">
        Search pane is missing required param (hiveId).
      </p>
    );
  }
  if (path === undefined || path === "") return <p className="p-4 text-sm text-neutral-400">Hive has no path yet — open a folder to enable search.</p>;
  return <SearchPanel hiveId={hiveId} root={path} />;
}

const plural = (n: number, one: string, many: string) => `${n.toLocaleString()} ${n === 1 ? one : many}`;

export function SearchPanel({ hiveId, root }: { hiveId: string; root: string }) {
  const searchInput = useRef<HTMLInputElement>(null);
  const replaceInput = useRef<HTMLInputElement>(null);
  const status = useSearchStore((s) => s.status);
  const query = useSearchStore((s) => s.query);
  const fallbackUsed = useSearchStore((s) => s.fallbackUsed);
  const truncated = useSearchStore((s) => s.truncated);
  // Whether there are hits, not how many: the count changes with every batch of hits,
  // and this component holds the whole panel, inputs and tooltips included.
  const noHits = useSearchStore((s) => s.totals.hits === 0);

  useEffect(() => {
    void useSearchStore.getState().bindHive(hiveId, root);
  }, [hiveId, root]);

  useEffect(() => {
    searchInput.current?.focus();
    return appBus.on("search.focus", ({ focusReplace, folderRelPath }) => {
      if (folderRelPath !== undefined) {
        const folder = folderRelPath.replace(/\\/g, "/").replace(/\/$/, "");
        // The hive's own folder is the whole search.
        useSearchStore.getState().setOpts({ include: folder === "" ? [] : [`${folder}/**`] });
      }
      requestAnimationFrame(() => (focusReplace ? replaceInput.current : searchInput.current)?.focus());
    });
  }, []);

  useEffect(() => {
    if (status !== "done") return;
    if (fallbackUsed)
      shellToast({
        title: "Search used fallback engine",
        description: "The bundled ripgrep binary could not start; we used a slower fallback. Results are still complete.",
        variant: "warning",
      });
    if (truncated)
      shellToast({ title: "Results truncated", description: "Search stopped after 100,000 matches. Narrow your pattern to see the rest.", variant: "warning" });
  }, [status, fallbackUsed, truncated]);

  return (
    <section className="search-panel flex h-full min-h-0 flex-col gap-2 p-2 text-sm text-neutral-200" data-keymap-context="search.focused" aria-label="Search">
      <SearchInputs searchRef={searchInput} replaceRef={replaceInput} />
      <SearchGlobs />
      <SearchProgress />
      <SearchRowsWarmUp root={root} />
      <div className="min-h-0 flex-1">
        {query === "" ? (
          <p className="p-2 text-neutral-500">Type a pattern to search this Hive.</p>
        ) : status === "done" && noHits ? (
          <p className="p-2 text-neutral-500">No results.</p>
        ) : (
          <SearchResultsList root={root} />
        )}
      </div>
    </section>
  );
}

const inputClass = "w-full rounded border border-neutral-700 bg-neutral-950 px-2 py-1 text-sm text-neutral-100 outline-none focus:border-emerald-500";

function SearchInputs({ searchRef, replaceRef }: { searchRef: React.RefObject<HTMLInputElement>; replaceRef: React.RefObject<HTMLInputElement> }) {
  const query = useSearchStore((s) => s.query);
  const replaceText = useSearchStore((s) => s.replaceText);
  const onSearchKey = (e: KeyboardEvent<HTMLInputElement>) => {
    const store = useSearchStore.getState();
    if (e.key === "Enter") {
      e.preventDefault();
      void store.run();
    } else if (e.key === "Escape" && store.status === "running") {
      e.preventDefault();
      void store.cancel();
    }
  };
  return (
    <div className="flex flex-col gap-1">
      <div className="flex items-center gap-1">
        <input
          ref={searchRef}
          aria-label="Search"
          placeholder="Find in Hive"
          spellCheck={false}
          autoComplete="off"
          className={inputClass}
          value={query}
          onChange={(e) => useSearchStore.getState().setQuery(e.target.value)}
          onKeyDown={onSearchKey}
        />
        <SearchOptionsBar />
      </div>
      <div className="flex items-center gap-1">
        <input
          ref={replaceRef}
          aria-label="Replace"
          placeholder="Replace with…"
          spellCheck={false}
          autoComplete="off"
          className={inputClass}
          value={replaceText}
          onChange={(e) => useSearchStore.getState().setReplace(e.target.value)}
        />
        <ReplaceAllButton />
      </div>
    </div>
  );
}

function Toggle({ text, tip, label, pressed, onToggle }: { text: string; tip: string; label: string; pressed: boolean; onToggle: () => void }) {
  return (
    <Tip label={tip}>
      <button
        type="button"
        aria-label={label}
        aria-pressed={pressed}
        onClick={onToggle}
        className={cn("rounded px-1.5 py-0.5 font-mono text-xs", pressed ? "bg-emerald-600 text-neutral-950" : "bg-neutral-800 text-neutral-300 hover:bg-neutral-700")}
      >
        {text}
      </button>
    </Tip>
  );
}

const globList = (text: string) => text.split(",").map((s) => s.trim()).filter((s) => s !== "");

function GlobField({ label, placeholder, value, onChange }: { label: string; placeholder: string; value: string[]; onChange: (globs: string[]) => void }) {
  // The typed text is kept while typing, so a trailing comma or space is not eaten.
  const [text, setText] = useState(value.join(", "));
  const joined = value.join(", ");
  useEffect(() => {
    if (globList(text).join(", ") !== joined) setText(joined);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [joined]);
  return (
    <input
      aria-label={label}
      placeholder={placeholder}
      spellCheck={false}
      autoComplete="off"
      className={inputClass}
      value={text}
      onChange={(e) => {
        setText(e.target.value);
        onChange(globList(e.target.value));
      }}
    />
  );
}

function SearchOptionsBar() {
  const opts = useSearchStore((s) => s.opts);
  const set = (partial: Partial<SearchPanelOpts>) => useSearchStore.getState().setOpts(partial);
  return (
    <fieldset className="flex shrink-0 gap-1">
      <legend className="sr-only">Search options</legend>
      <Toggle text="Aa" tip="Match case (Aa)" label="Match case" pressed={!opts.caseInsensitive} onToggle={() => set({ caseInsensitive: !opts.caseInsensitive })} />
      <Toggle text="\b" tip="Whole word" label="Whole word" pressed={opts.wholeWord} onToggle={() => set({ wholeWord: !opts.wholeWord })} />
      <Toggle text=".*" tip="Regular expression" label="Use regular expression" pressed={opts.regex} onToggle={() => set({ regex: !opts.regex })} />
      <Toggle text="+/-" tip="Show 2 lines of context" label="Show context" pressed={opts.context > 0} onToggle={() => set({ context: opts.context > 0 ? 0 : 2 })} />
    </fieldset>
  );
}

function SearchGlobs() {
  const opts = useSearchStore((s) => s.opts);
  const set = (partial: Partial<SearchPanelOpts>) => useSearchStore.getState().setOpts(partial);
  return (
    <div className="flex gap-1">
      <GlobField label="files to include" placeholder="e.g. *.ts, src/**" value={opts.include} onChange={(include) => set({ include })} />
      <GlobField label="files to exclude" placeholder="e.g. **/node_modules/**" value={opts.exclude} onChange={(exclude) => set({ exclude })} />
    </div>
  );
}

const smallButton = "shrink-0 rounded bg-neutral-800 px-2 py-0.5 text-xs text-neutral-200 hover:bg-neutral-700 disabled:cursor-not-allowed disabled:opacity-50";

function ReplaceAllButton() {
  const noHits = useSearchStore((s) => s.totals.hits === 0);
  const status = useSearchStore((s) => s.status);
  const blocked = useSearchStore((s) => s.opts.regex && hasUnsupportedRegexFeature(s.query));
  const [confirming, setConfirming] = useState(false);
  return (
    <>
      <button type="button" data-search-action="replace-all" className={smallButton} disabled={noHits || status === "running" || blocked} onClick={() => setConfirming(true)}>
        Replace All
      </button>
      {confirming && <ReplaceAllDialog onClose={() => setConfirming(false)} />}
    </>
  );
}

function ExpandButtons() {
  const files = useSearchStore((s) => s.fileOrder.length);
  return (
    <span className="ml-auto flex shrink-0 gap-1">
      <button type="button" data-search-action="expand-all" className={smallButton} disabled={files === 0} onClick={() => useSearchStore.getState().expandAll()}>
        Expand All
      </button>
      <button type="button" data-search-action="collapse-all" className={smallButton} disabled={files === 0} onClick={() => useSearchStore.getState().collapseAll()}>
        Collapse All
      </button>
    </span>
  );
}

function SearchProgress() {
  const status = useSearchStore((s) => s.status);
  const totals = useSearchStore((s) => s.totals);
  const truncated = useSearchStore((s) => s.truncated);
  const counts = `${plural(totals.hits, "result", "results")} in ${plural(totals.files, "file", "files")}`;
  return (
    <div className="flex min-h-[1.5rem] items-center gap-2 text-xs text-neutral-400">
      {status === "running" && (
        <>
          <span aria-live="polite">{counts}…</span>
          <div role="progressbar" aria-label="Searching" className="search-progress h-1 min-w-8 flex-1 overflow-hidden rounded bg-neutral-800" />
          <button type="button" aria-label="Cancel search" className="rounded px-1 hover:bg-neutral-700" onClick={() => void useSearchStore.getState().cancel()}>
            ✕
          </button>
        </>
      )}
      {status === "done" && totals.hits > 0 && (
        <span aria-live="polite">
          {counts}
          {truncated ? " (truncated)" : ""}
        </span>
      )}
      <ExpandButtons />
    </div>
  );
}

type Row = { kind: "group"; file: string; count: number; open: boolean } | { kind: "hit"; file: string; index: number; hit: SearchHit };

/** A hit row's height (a line of extra-small text and its padding): most rows are hits. */
const HIT_ROW_HEIGHT = 20;

function SearchResultsList({ root }: { root: string }) {
  const groups = useSearchStore((s) => s.groups);
  const fileOrder = useSearchStore((s) => s.fileOrder);
  const expanded = useSearchStore((s) => s.expanded);
  const rows = useMemo(() => {
    const out: Row[] = [];
    for (const file of fileOrder) {
      const hits = groups[file] ?? [];
      const open = !!expanded[file];
      out.push({ kind: "group", file, count: hits.length, open });
      if (open) hits.forEach((hit, index) => out.push({ kind: "hit", file, index, hit }));
    }
    return out;
  }, [groups, fileOrder, expanded]);
  return (
    <Virtuoso
      className="search-results"
      style={{ height: "100%" }}
      data={rows}
      // Without it the list first draws one row to learn the height of the rest; that row
      // is a file's taller header, so the first frame with hits took several passes.
      defaultItemHeight={HIT_ROW_HEIGHT}
      computeItemKey={(_, row) => (row.kind === "group" ? `g:${row.file}` : `h:${row.file}:${row.index}`)}
      itemContent={(_, row) => (row.kind === "group" ? <SearchFileGroup file={row.file} count={row.count} open={row.open} /> : <SearchHitRow root={root} hit={row.hit} />)}
    />
  );
}

const SearchFileGroup = memo(function SearchFileGroup({ file, count, open }: { file: string; count: number; open: boolean }) {
  const cut = Math.max(file.lastIndexOf("/"), file.lastIndexOf("\\")) + 1;
  return (
    <button
      type="button"
      data-search-file={file}
      className="search-file-group flex w-full items-center gap-1 truncate px-1 py-0.5 text-left hover:bg-neutral-800"
      aria-expanded={open}
      onClick={() => useSearchStore.getState().toggleExpanded(file)}
    >
      {/* Drawn, not a character: the page's font has no carets, and the first row with one
          had the frame that drew the first hits also search the system's fonts for it. */}
      {open ? <ChevronDown aria-hidden className="h-3 w-3 shrink-0 text-neutral-500" /> : <ChevronRight aria-hidden className="h-3 w-3 shrink-0 text-neutral-500" />}
      <span className="text-neutral-500">{file.slice(0, cut)}</span>
      <span className="font-medium text-neutral-100">{file.slice(cut)}</span>
      <span className="ml-auto rounded bg-neutral-800 px-1.5 text-xs text-neutral-400">{count}</span>
    </button>
  );
});

const SearchHitRow = memo(function SearchHitRow({ root, hit }: { root: string; hit: SearchHit }) {
  const segments = useMemo(() => highlightSegments(clipHitText(hit.text, hit.matches)), [hit]);
  const open = (e: MouseEvent) =>
    appBus.emit("editor.openFile", {
      filePath: joinHivePath(root, hit.file),
      // The editor counts UTF-16 units; the hit's column counts characters.
      cursor: { line: hit.line, column: scalarToUtf16(hit.text, hit.column - 1) + 1 },
      openInSplit: e.ctrlKey || e.metaKey,
    });
  return (
    <button type="button" title={hit.text} data-search-hit={`${hit.file}:${hit.line}`} className="search-hit flex w-full gap-2 truncate py-0.5 pl-5 pr-1 text-left font-mono text-xs hover:bg-neutral-800" onClick={open}>
      <span className="text-neutral-500">
        {hit.line}:{hit.column}
      </span>
      <span className="truncate whitespace-pre">
        {segments.map((s, i) => (s.highlight ? <mark key={i} className="search-hit__highlight">{s.text}</mark> : <span key={i}>{s.text}</span>))}
      </span>
    </button>
  );
});

// A made-up file and hit, laid out once, unseen, when the panel opens. The first frame that
// drew real rows also paid for everything done there for the first time: the row components'
// and the hit reader's code, the monospace font's lookup and its glyphs' measures. The rows
// are laid out but never painted (hidden), taken out of the layout's flow (absolute, so the
// panel's spacing is untouched) and out of reach (hidden rows take no focus or clicks), and gone two frames on.
const WARM_FILE = "src/warm-up.ts";
const WARM_TEXT = "const needle0 = compute(0, 0); // needle";
const WARM_HIT: SearchHit = {
  file: WARM_FILE, line: 1, column: 7, text: WARM_TEXT, matches: [{ start: 6, end: 12 }], contextBefore: [], contextAfter: [],
};
/** Made-up hits read on opening: enough that the reader's code is compiled, not merely run. */
const WARM_READS = 200;

function SearchRowsWarmUp({ root }: { root: string }) {
  const [shown, setShown] = useState(true);
  useEffect(() => {
    const payload = JSON.stringify(WARM_HIT);
    for (let i = 0; i < WARM_READS; i++) readSearchHit(JSON.parse(payload));
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => setShown(false));
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, []);
  if (!shown) return null;
  return (
    <div aria-hidden data-search-warm-up className="pointer-events-none invisible absolute left-0 top-0 w-full">
      <SearchFileGroup file={WARM_FILE} count={1} open />
      <SearchHitRow root={root} hit={WARM_HIT} />
    </div>
  );
}
