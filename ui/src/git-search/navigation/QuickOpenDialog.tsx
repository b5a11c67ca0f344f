// The quick-open dialog: type to find a file of the hive, "@" for a symbol of the
// current file, ":" for a line of it; the keyboard alone moves and opens.
import { FileSearch, Hash, Search, type LucideIcon } from "lucide-react";
import { memo, useDeferredValue, useEffect, useMemo, useRef, useState } from "react";
import { flushSync } from "react-dom";
import type { OutlineItem } from "../../contracts/codeNav";
import { fileIcon } from "../../editor-files/fileIcons";
import { openFileInEditor } from "../../editor-files/openFile";
import { platformShortcut } from "../../shell/commands/shortcutDisplay";
import { useOpenHivesStore } from "../../shell/hives/openHivesStore";
import { FileRanker } from "./fileRanker";
import { RankerClient, startRankingWorker } from "./rankerClient";
import { cursorOfParserPosition, currentOrLastEditorFile } from "./editorContext";
import { toAbsoluteHivePath } from "./hivePaths";
import { HighlightedText, JumpDialog, useFocusReturn, useRowSelection, useSelectedInView } from "./jumpList";
import {
  fileRowsOf, parseQuickOpenQuery, reuseRows, quickOpenFileResults, QUICK_OPEN_ROW_LIMIT, quickOpenLineResults, quickOpenSymbolResults,
  type QuickOpenMode, type QuickOpenQuery, type QuickOpenRow,
} from "./quickOpenRows";
import { useQuickOpenIndexStore, useQuickOpenStore, useRecentFilesStore, type QuickOpenIndex } from "./quickOpenStores";
import { useOutline } from "./useOutline";
import "./quickOpen.css";

const MODE_ICONS: Record<QuickOpenMode, LucideIcon> = { files: Search, symbols: FileSearch, lines: Hash };
const MODE_LABELS: Record<QuickOpenMode, string> = { files: "Files", symbols: "@ Symbols", lines: ": Lines" };
const NO_RECENTS: readonly string[] = [];
// "Cmd+Enter" on a Mac, "Ctrl+Enter" elsewhere.
const SPLIT_KEYS = platformShortcut("Cmd+Enter").replace("↵", "Enter");

function emptyText(query: QuickOpenQuery, index: QuickOpenIndex | undefined, recents: readonly string[]): string {
  if (query.mode === "lines") return "Type a line number, e.g. 42 or 42:10.";
  if (query.mode === "symbols") return "Type to filter symbols.";
  if (query.inner.trim() !== "") return `No files match "${query.inner}".`;
  if (!index?.ready) return "Indexing the current Hive…";
  return recents.length === 0 ? "No recently opened files yet. Start typing to search." : "No matches";
}

/** Of each file query ranked in the page, its ranking. */
export const PAGE_RANK_MEASURE = "quick-open:rank:page";
const MEASURES_KEPT = 1000;
let pageRanks = 0;

/** How many file queries' rows a dialog keeps while its index and recents stay the same. */
const KEPT_FILE_QUERIES = 64;

function rowsFor(
  query: QuickOpenQuery, currentFile: string | null, symbols: readonly OutlineItem[] | null, index: QuickOpenIndex | undefined,
  recents: readonly string[], kept: Map<string, QuickOpenRow[]>, ranker?: FileRanker,
): QuickOpenRow[] {
  if (query.mode === "lines") return quickOpenLineResults(query.inner, currentFile);
  if (query.mode === "symbols") return quickOpenSymbolResults(query.inner, currentFile, symbols);
  // A letter typed and taken back asks for the same rows again.
  const known = kept.get(query.inner);
  if (known) return known;
  const started = performance.now();
  const rows = quickOpenFileResults(query.inner, index, recents, ranker);
  // Read by the benchmark: a query ranked in the page, as a first key is from the rows ranked ahead.
  if (query.inner.trim() !== "") {
    if (++pageRanks % MEASURES_KEPT === 0) performance.clearMeasures(PAGE_RANK_MEASURE);
    performance.measure(PAGE_RANK_MEASURE, { start: started, end: performance.now() });
  }
  keep(kept, query.inner, rows);
  return rows;
}

function keep(kept: Map<string, QuickOpenRow[]>, inner: string, rows: QuickOpenRow[]): void {
  if (kept.size >= KEPT_FILE_QUERIES) kept.delete(kept.keys().next().value!);
  kept.set(inner, rows);
}

/** The ranking worker for as long as the dialog is mounted; null where none starts, or once it failed. */
function useRankingWorker(): [RankerClient | null, () => void] {
  const [client, setClient] = useState<RankerClient | null>(null);
  useEffect(() => {
    const worker = startRankingWorker();
    if (!worker) return;
    setClient(new RankerClient(worker));
    return () => {
      worker.terminate();
      setClient(null);
    };
  }, []);
  return [client, () => setClient(null)];
}

/** Of each answer drawn, from its arrival to its rows in view in the page. */
export const DRAW_MEASURE = "quick-open:draw";
let draws = 0;

/** The dialog's most height, as a share of the window's (quickOpen.css). */
const DIALOG_HEIGHT_SHARE = 0.7;
/** A row's height until one was measured. */
const ROW_PIXELS = 28;

/**
 * The rows drawn at once when the list changes: as many as the dialog can show in the
 * window. The rows below follow in the next task, so that those in view do not wait for
 * them.
 */
export function rowsAtOnce(windowHeight: number, rowHeight: number): number {
  return Math.ceil((windowHeight * DIALOG_HEIGHT_SHARE) / Math.max(rowHeight, 1)) + 1;
}

/** A row's icon, the same drawing kept while the row's highlights change. */
const RowIcon = memo(function RowIcon({ icon: Icon }: { icon: LucideIcon }) {
  return <Icon aria-hidden className="quick-open__item-icon" />;
});

/** A row's content, the same drawing kept while only its place, selection or spareness changes. */
const RowView = memo(function RowView({ row }: { row: QuickOpenRow }) {
  let Icon: LucideIcon;
  let primary: React.ReactNode;
  let secondary: React.ReactNode = null;
  let badge: string | null = null;
  switch (row.kind) {
    case "file":
      Icon = fileIcon(row.path);
      primary = <strong><HighlightedText text={row.base} ranges={row.rangeSource === "base" ? row.ranges : []} /></strong>;
      secondary = row.rangeSource === "path" ? <HighlightedText text={row.path} ranges={row.ranges} /> : row.dir || "/";
      if (row.id.startsWith("recent::")) badge = "recent";
      break;
    case "symbol":
      Icon = FileSearch;
      primary = row.name;
      secondary = `${row.symbolKind} · line ${row.line}`;
      badge = row.symbolKind;
      break;
    case "line":
      Icon = Hash;
      primary = row.label;
      secondary = `line ${row.line}${row.column > 1 ? `:${row.column}` : ""}`;
      break;
    case "info":
      Icon = Search;
      primary = row.message;
      break;
  }
  return (
    <>
      <RowIcon icon={Icon} />
      <span className="quick-open__item-body">
        <span className="quick-open__primary">{primary}</span>
        {secondary !== null && <span className="quick-open__secondary">{secondary}</span>}
      </span>
      {badge !== null && (
        <span className="quick-open__meta">
          <span className="quick-open__badge">{badge}</span>
        </span>
      )}
    </>
  );
});

interface RowActions {
  select(at: number): void;
  open(row: QuickOpenRow, inSplit: boolean): void;
}

/**
 * One row, drawn again only when it changed: a key shows in the input and the selection
 * moves without the other rows being made anew, and an answer redraws only the places
 * whose row differs from the one on screen there (`reuseRows` keeps equal rows the same).
 * A spare row is one kept, hidden, while the list is empty: no option, only elements
 * for the next rows to take over.
 */
const RowItem = memo(function RowItem({ row, at, selected, actions, spare }: { row: QuickOpenRow; at: number; selected: boolean; actions: { current: RowActions }; spare: boolean }) {
  return (
    <li
      id={spare ? undefined : `qo-${row.id}`}
      role={spare ? undefined : "option"}
      aria-selected={spare ? undefined : selected}
      className={spare ? undefined : "quick-open__item"}
      onMouseMove={() => actions.current.select(at)}
      onMouseDown={(e) => e.preventDefault()}
      onClick={(e) => actions.current.open(row, e.ctrlKey || e.metaKey)}
    >
      <RowView row={row} />
    </li>
  );
});

export function QuickOpenDialog() {
  const { isOpen, initialQuery, close } = useQuickOpenStore();
  const hiveId = useOpenHivesStore((s) => s.currentHiveId);
  const index = useQuickOpenIndexStore((s) => (hiveId === null ? undefined : s.byHive[hiveId]));
  const recents = useRecentFilesStore((s) => (hiveId === null ? undefined : s.byHive[hiveId])) ?? NO_RECENTS;
  const [input, setInput] = useState("");
  const [currentFile, setCurrentFile] = useState<string | null>(null);
  useFocusReturn(isOpen);

  useEffect(() => {
    if (!isOpen) return;
    setCurrentFile(currentOrLastEditorFile());
    setInput(initialQuery);
  }, [isOpen, initialQuery]);

  const query = useMemo(() => parseQuickOpenQuery(input), [input]);
  const { outline } = useOutline(isOpen && query.mode === "symbols" ? currentFile : null);
  // Rows of earlier file queries, for as long as the index and the recents they came from.
  const keptFileRows = useMemo(() => new Map<string, QuickOpenRow[]>(), [index, recents]);
  // Ranks query after query over this index, a longer query among the matches of the one before.
  const ranker = useMemo(() => {
    const next = new FileRanker();
    if (index) next.setIndex(index);
    return next;
  }, [index]);
  const [worker, workerFailed] = useRankingWorker();
  // The input shows each key at once. Rows that need the hive ranked follow when that is
  // done, a key typed meanwhile replacing the one still waiting; rows known already (lines,
  // symbols, a query typed before, an empty query's recents) come with the key. The worker
  // ranks where there is one, the page in a deferred render otherwise; with a worker no
  // deferred render follows each key, since nothing would read it.
  const deferredInput = useDeferredValue(worker === null ? input : "");
  const deferredQuery = useMemo(() => parseQuickOpenQuery(deferredInput), [deferredInput]);
  // What the list shows, kept on screen while the worker ranks the input.
  const onScreen = useRef<{ query: QuickOpenQuery; rows: QuickOpenRow[] } | null>(null);
  const [, setArrivals] = useState(0);
  // The rows last drawn whole, and a row's height as drawn.
  const [drawnWhole, setDrawnWhole] = useState<readonly QuickOpenRow[] | null>(null);
  const rowHeight = useRef(ROW_PIXELS);
  // A first key's rows come from the rows the worker ranked ahead, in the key's own task:
  // an answer from the worker would wait for the page to draw the key first.
  const recentsNow = useRef(recents);
  recentsNow.current = recents;
  useEffect(() => {
    if (!worker || !index) return;
    const adopt = () => {
      const ahead = worker.ahead(index.paths);
      if (ahead && ranker.adoptAhead(index.paths, ahead)) ranker.warmUpAhead(recentsNow.current);
    };
    adopt();
    return worker.onAhead(adopt);
  }, [worker, ranker, index]);
  // The recent files' places in the index, looked for before a key needs them.
  useEffect(() => ranker.prepareRecents(recents));
  const needsRanking = (q: QuickOpenQuery) =>
    q.mode === "files" && index !== undefined && q.inner.trim() !== "" && !keptFileRows.has(q.inner) &&
    !ranker.answersAhead(q.inner, recents, QUICK_OPEN_ROW_LIMIT);
  const known = !needsRanking(query);
  const waiting = !known && worker !== null;
  const shownQuery = known ? query : waiting ? (onScreen.current?.query ?? query) : deferredQuery;
  const behind = waiting || (!known && deferredInput !== input);
  const rowsOf = (q: QuickOpenQuery) => rowsFor(q, currentFile, outline?.items ?? null, index, recents, keptFileRows, ranker);
  const computed = useMemo(
    () => (waiting ? null : rowsFor(shownQuery, currentFile, outline?.items ?? null, index, recents, keptFileRows, ranker)),
    [waiting, shownQuery, currentFile, outline, index, recents, keptFileRows, ranker],
  );
  const rows = computed ?? onScreen.current?.rows ?? [];
  useEffect(() => {
    onScreen.current = { query: shownQuery, rows };
  });

  // The worker gets the index as soon as it changes, so a first key does not wait for it.
  useEffect(() => {
    if (worker && index?.ready) worker.syncIndex(index);
  }, [worker, index]);
  // The query asked of the worker last, and the input as typed last.
  const asked = useRef<{ inner: string; kept: Map<string, QuickOpenRow[]> } | null>(null);
  const typed = useRef(input);
  typed.current = input;
  const askWorker = (q: QuickOpenQuery) => {
    if (!worker || index === undefined || !needsRanking(q)) return;
    if (asked.current?.inner === q.inner && asked.current.kept === keptFileRows) return;
    asked.current = { inner: q.inner, kept: keptFileRows };
    const kept = keptFileRows;
    worker.rank(index, q.inner, recents, QUICK_OPEN_ROW_LIMIT).then(
      (matches) => {
        if (matches === null) return;
        const arrived = performance.now();
        // Rows of a query since typed past are kept too: a letter taken back asks for them.
        keep(kept, q.inner, reuseRows(fileRowsOf(matches), onScreen.current?.rows ?? []));
        if (parseQuickOpenQuery(typed.current).inner !== q.inner) return;
        // Drawn in this task: a render left to the scheduler waits for another.
        flushSync(() => setArrivals((n) => n + 1));
        // Read by the benchmark.
        if (++draws % MEASURES_KEPT === 0) performance.clearMeasures(DRAW_MEASURE);
        performance.measure(DRAW_MEASURE, { start: arrived, end: performance.now() });
      },
      (error: unknown) => {
        console.error("[quick-open] ranking worker failed; ranking in the page", error);
        workerFailed();
      },
    );
  };
  // Asked when the key comes (below), and again when the index or the recents change.
  useEffect(() => {
    if (isOpen) askWorker(query);
  });

  const openRow = (row: QuickOpenRow, inSplit: boolean) => {
    if (row.kind === "info") return;
    if (row.kind === "file") {
      const root = index?.root ?? null;
      openFileInEditor(toAbsoluteHivePath(root, row.path) ?? row.path, undefined, { openInSplit: inSplit, focus: true });
    } else if (currentFile !== null) {
      const filePath = toAbsoluteHivePath(index?.root ?? null, currentFile) ?? currentFile;
      const cursor = row.kind === "symbol" ? cursorOfParserPosition(currentFile, row.line, row.column) : { line: row.line, column: row.column };
      openFileInEditor(filePath, cursor);
    }
    close();
  };

  const { selected, setSelected, onKeyDown: onRowKey } = useRowSelection(rows.length, (i, withModifier) => openRow(rows[i]!, withModifier));
  // The rows' handlers, the same object from render to render so that rows need not be drawn again for them.
  const rowActions = useRef<RowActions>({ select: setSelected, open: openRow });
  rowActions.current = { select: setSelected, open: openRow };
  const onKeyDown = (e: React.KeyboardEvent) => {
    // Enter right after a key opens the first row of what the input says, not of the rows still shown.
    if (e.key === "Enter" && behind) {
      e.preventDefault();
      const first = rowsOf(query)[0];
      if (first) openRow(first, e.ctrlKey || e.metaKey);
      return;
    }
    onRowKey(e);
  };
  // New rows are drawn in view first; a row on screen already stays drawn meanwhile.
  const drawnBefore = useRef<ReadonlySet<QuickOpenRow>>(new Set());
  const atOnce = rowsAtOnce(window.innerHeight, rowHeight.current);
  const whole = rows.length <= atOnce || drawnWhole === rows;
  const drawn = whole ? rows : rows.filter((row, i) => i < atOnce || drawnBefore.current.has(row));
  // The rows drawn last stay, hidden, while the list is empty (and from one opening to the
  // next), so that the next rows, a first key's most often, change elements already made.
  const lastDrawn = useRef<readonly QuickOpenRow[]>([]);
  const spares = rows.length === 0 ? lastDrawn.current : [];
  useEffect(() => {
    drawnBefore.current = new Set(drawn);
    if (drawn.length > 0) lastDrawn.current = drawn;
  });
  const placeOf = new Map<QuickOpenRow, number>();
  if (!whole) rows.forEach((row, i) => placeOf.set(row, i));
  useEffect(() => {
    if (whole) return;
    const timer = setTimeout(() => setDrawnWhole(rows), 0);
    return () => clearTimeout(timer);
  }, [whole, rows]);
  const selectedId = rows[selected] ? `qo-${rows[selected]!.id}` : undefined;
  useSelectedInView("quick-open-list", selectedId);
  // A row's height, read once rows are laid out for a frame anyway.
  const drawnRows = isOpen && rows.length > 0;
  useEffect(() => {
    if (!drawnRows) return;
    const frame = requestAnimationFrame(() => {
      const height = document.querySelector<HTMLElement>("#quick-open-list .quick-open__item")?.offsetHeight ?? 0;
      if (height > 0) rowHeight.current = height;
    });
    return () => cancelAnimationFrame(frame);
  }, [drawnRows]);
  const indexing = index !== undefined && !index.ready && index.progress.total > 0;

  return (
    <JumpDialog
      open={isOpen}
      onClose={close}
      title="Quick Open"
      description={`Type to search files. Prefix with @ for symbols, : for lines. Arrow keys navigate, Enter opens, ${SPLIT_KEYS} opens in a new split, Escape closes.`}
      testId="quick-open"
      icon={MODE_ICONS[query.mode]}
      listId="quick-open-list"
      selectedId={selectedId}
      inputLabel={query.placeholder}
      placeholder={query.placeholder}
      value={input}
      onInput={(value) => {
        setInput(value);
        setSelected(0);
        // The worker starts on the key before the page draws it.
        askWorker(parseQuickOpenQuery(value));
      }}
      onKeyDown={onKeyDown}
      beside={
        indexing && (
          <span className="quick-open__progress" aria-live="polite">
            Indexing… {index.progress.done.toLocaleString("en-US")} / {index.progress.total.toLocaleString("en-US")}
          </span>
        )
      }
      hint={
        <>
          <span>↑↓ navigate · Enter open · {SPLIT_KEYS} split · Esc close</span>
          <span>{MODE_LABELS[query.mode]}</span>
        </>
      }
    >
      {rows.length === 0 && <p className="quick-open__empty" aria-busy={behind || undefined}>{emptyText(shownQuery, index, recents)}</p>}
      {(rows.length > 0 || spares.length > 0) && (
        <ul
          id="quick-open-list" role="listbox" aria-label="Quick Open results" aria-busy={(rows.length > 0 && behind) || undefined} className="quick-open__list"
          hidden={rows.length === 0}
        >
          {rows.length === 0
            ? spares.map((row, k) => <RowItem key={k} row={row} at={k} selected={false} actions={rowActions} spare />)
            : drawn.map((row, k) => {
              const i = whole ? k : placeOf.get(row)!;
              // Keyed by place, not by file: new rows take over the elements of those they
              // replace, changing their text, rather than having every element made anew.
              return <RowItem key={k} row={row} at={i} selected={i === selected} actions={rowActions} spare={false} />;
            })}
        </ul>
      )}
    </JumpDialog>
  );
}
