// The two bodies of a diff, inline and side by side, as virtualised lists of rows, so a
// diff of tens of thousands of lines paints and scrolls only what is on screen.
import { memo, useCallback, useMemo, useState } from "react";
import { Virtuoso } from "react-virtuoso";
import type { GitDiffHunk } from "../../../contracts/git";
import { cn } from "../../../shell/cn";
import { bodyItems, hunkTitle, inlineRows, sideBySideRows, type InlineRow, type ShownHunk, type SideCell, type SideRow } from "./diffRows";
import { highlightLine, type HighlightedLine } from "./highlightLine";
import { HUNK_ACTION_LABELS, type HunkAction } from "./hunkActions";
import { wordDiff, type WordSegment } from "./wordDiff";

/** The height of every row of a body, headers included (scm.css draws them so). */
export const ROW_HEIGHT = 20;
/** Rows drawn before the list knows its height: more than a tall screen shows. */
const FIRST_ROWS = 60;

export interface HunkButtonsProps {
  actions: readonly HunkAction[];
  /** The hunk whose action runs, or null. */
  busyHunk: number | null;
  onAction(hunkIndex: number, action: HunkAction): void;
}

function HunkButtons({ hunkIndex, actions, busyHunk, onAction }: HunkButtonsProps & { hunkIndex: number }) {
  if (actions.length === 0) return null;
  const busy = busyHunk !== null;
  return (
    <span className="ml-auto flex shrink-0 gap-1 pl-2">
      {actions.map((action) => (
        <button
          key={action}
          type="button"
          disabled={busy}
          data-hunk={hunkIndex}
          data-action={action}
          className={cn(
            "rounded border border-neutral-700 bg-neutral-800 px-1.5 py-0 font-sans text-[11px] leading-[16px] text-neutral-200 hover:bg-neutral-700 disabled:opacity-50",
            action === "discard" && "hover:border-red-700 hover:text-red-200",
          )}
          onClick={() => onAction(hunkIndex, action)}
        >
          {busyHunk === hunkIndex ? "…" : HUNK_ACTION_LABELS[action]}
        </button>
      ))}
    </span>
  );
}

function Segments({ segments, side }: { segments: WordSegment[]; side: "old" | "new" | "both" }) {
  return (
    <>
      {segments.map((s, i) => {
        if (s.kind === "eq") return <span key={i}>{s.text}</span>;
        if (side === "old" && s.kind === "add") return null;
        if (side === "new" && s.kind === "del") return null;
        return (
          <span key={i} className={s.kind === "add" ? "diff-viewer__word--add" : "diff-viewer__word--del"}>
            {s.text}
          </span>
        );
      })}
    </>
  );
}

/** Colours a line of the shown file, or leaves it plain (null). */
type Colouring = (text: string) => HighlightedLine | null;

/** The colouring of the file's lines; it changes (and the rows draw again) once its language has loaded. */
function useColouring(path: string): Colouring {
  const [loads, setLoads] = useState(0);
  // A new function after each load is what makes the memoised rows draw again.
  return useCallback((text: string) => highlightLine(path, text, () => setLoads((n) => n + 1)), [path, loads]);
}

function Coloured({ text, colouring }: { text: string; colouring: Colouring }) {
  const pieces = colouring(text);
  if (pieces === null) return <>{text}</>;
  return (
    <>
      {pieces.map((piece, i) => (piece.className === null ? piece.text : <span key={i} className={piece.className}>{piece.text}</span>))}
    </>
  );
}

/** A line's text: its changed words marked when it has a partner of the other side, else syntax-coloured. */
function LineText({ text, partner, kind, colouring }: { text: string; partner: string | null; kind: "ctx" | "add" | "del"; colouring: Colouring }) {
  const segments = useMemo(() => {
    if (partner === null || kind === "ctx") return null;
    return kind === "del" ? wordDiff(text, partner) : wordDiff(partner, text);
  }, [text, partner, kind]);
  if (segments === null) return <Coloured text={text} colouring={colouring} />;
  return <Segments segments={segments} side={kind === "del" ? "old" : "new"} />;
}

const rowClass = (kind: "ctx" | "add" | "del") =>
  cn("diff-viewer__row", kind === "add" && "diff-viewer__row--add", kind === "del" && "diff-viewer__row--del");

const NoNewline = () => (
  <span className="diff-viewer__eof" title="No newline at end of file" aria-label="No newline at end of file">
    ⏎̸
  </span>
);

const InlineLine = memo(function InlineLine({ row, colouring }: { row: InlineRow; colouring: Colouring }) {
  const sign = row.kind === "add" ? "+" : row.kind === "del" ? "-" : " ";
  return (
    <div className={rowClass(row.kind)} data-kind={row.kind}>
      <span className="diff-viewer__gutter">
        {row.oldNo ?? ""}
        {row.oldNo !== null && row.newNo !== null ? " " : ""}
        {row.newNo ?? ""}
      </span>
      <span className="diff-viewer__sign">{sign}</span>
      <span className="diff-viewer__text">
        <LineText text={row.text} partner={row.partner} kind={row.kind} colouring={colouring} />
        {row.noNewline && <NoNewline />}
      </span>
    </div>
  );
});

function InlineHunkHeader({ index, hunk, buttons }: { index: number; hunk: GitDiffHunk; buttons: HunkButtonsProps }) {
  return (
    <div className="diff-viewer__hunk" data-hunk-header={index}>
      <span className="truncate">{hunkTitle(hunk)}</span>
      <HunkButtons hunkIndex={index} {...buttons} />
    </div>
  );
}

/** The rows of a body in one virtualised list: each hunk's header, then its lines. */
function RowsList<Row>({
  layout,
  shown,
  rowsOf,
  header,
  line,
}: {
  layout: "inline" | "side-by-side";
  shown: readonly ShownHunk[];
  rowsOf(hunk: GitDiffHunk): Row[];
  header(index: number, hunk: GitDiffHunk): JSX.Element;
  line(row: Row): JSX.Element;
}) {
  const items = useMemo(() => bodyItems(shown, rowsOf), [shown, rowsOf]);
  return (
    <Virtuoso
      className="diff-viewer__body"
      data-layout={layout}
      style={{ height: "100%" }}
      fixedItemHeight={ROW_HEIGHT}
      // The first screen of rows is drawn at once instead of after the list measured itself.
      initialItemCount={Math.min(items.length, FIRST_ROWS)}
      data={items}
      computeItemKey={(i, item) => (item.kind === "hunk" ? `h${item.index}` : `l${i}`)}
      itemContent={(_, item) => (item.kind === "hunk" ? header(item.index, item.hunk) : line(item.row))}
    />
  );
}

interface BodyProps {
  /** The file whose lines are shown, for their syntax colouring. */
  path: string;
  shown: readonly ShownHunk[];
  buttons: HunkButtonsProps;
}

export function InlineBody({ path, shown, buttons }: BodyProps) {
  const colouring = useColouring(path);
  return (
    <RowsList
      layout="inline"
      shown={shown}
      rowsOf={inlineRows}
      header={(index, hunk) => <InlineHunkHeader index={index} hunk={hunk} buttons={buttons} />}
      line={(row) => <InlineLine row={row} colouring={colouring} />}
    />
  );
}

function SideHalf({ cell, words, side, colouring }: { cell: SideCell | null; words: WordSegment[] | null; side: "old" | "new"; colouring: Colouring }) {
  if (cell === null) return <div className="diff-viewer__half diff-viewer__half--empty" />;
  return (
    <div className={cn("diff-viewer__half", rowClass(cell.kind))} data-kind={cell.kind}>
      <span className="diff-viewer__gutter">{cell.no}</span>
      <span className="diff-viewer__text">
        {words ? <Segments segments={words} side={side} /> : <Coloured text={cell.text} colouring={colouring} />}
        {cell.noNewline && <NoNewline />}
      </span>
    </div>
  );
}

const SideLine = memo(function SideLine({ row, colouring }: { row: SideRow; colouring: Colouring }) {
  // One character diff serves both halves of the pair.
  const words = row.words && row.left && row.right ? wordDiff(row.left.text, row.right.text) : null;
  return (
    <div className="diff-viewer__pair">
      <SideHalf cell={row.left} words={words} side="old" colouring={colouring} />
      <SideHalf cell={row.right} words={words} side="new" colouring={colouring} />
    </div>
  );
});

function SideHunkHeader({ index, hunk, buttons }: { index: number; hunk: GitDiffHunk; buttons: HunkButtonsProps }) {
  return (
    <div className="diff-viewer__pair" data-hunk-header={index}>
      <div className="diff-viewer__hunk diff-viewer__half">{`@@ -${hunk.old_start},${hunk.old_lines}`}</div>
      <div className="diff-viewer__hunk diff-viewer__half">
        <span>{`+${hunk.new_start},${hunk.new_lines} @@`}</span>
        <HunkButtons hunkIndex={index} {...buttons} />
      </div>
    </div>
  );
}

export function SideBySideBody({ path, shown, buttons }: BodyProps) {
  const colouring = useColouring(path);
  return (
    <RowsList
      layout="side-by-side"
      shown={shown}
      rowsOf={sideBySideRows}
      header={(index, hunk) => <SideHunkHeader index={index} hunk={hunk} buttons={buttons} />}
      line={(row) => <SideLine row={row} colouring={colouring} />}
    />
  );
}
