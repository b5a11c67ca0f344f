// One group of the panel's changes (Staged, Changes or Untracked) and its rows. The rows
// are a virtualised list in the panel's scroller: of a group's 200 rows only those on
// screen are drawn, which made the panel of a repository with thousands of changes open
// several times faster.
import { forwardRef, memo, useState, type ComponentPropsWithoutRef, type CSSProperties, type KeyboardEvent, type MouseEvent } from "react";
import { Virtuoso, type ContextProp, type ItemProps } from "react-virtuoso";
import { ChevronDown, ChevronRight, Minus, Plus, Undo2 } from "lucide-react";
import type { GitStatusEntry } from "../../contracts/git";
import { EntryIcon } from "../../editor-files/fileIcons";
import { cn } from "../../shell/cn";
import { BADGES, rowLabel, splitPath, type GroupKind, type StatusGroupView } from "./statusGroups";

export interface RowHandlers {
  open(entry: GitStatusEntry, kind: GroupKind): void;
  stage(path: string): void;
  unstage(path: string): void;
  discard(path: string): void;
}

const iconButton = "rounded p-0.5 text-neutral-400 hover:bg-neutral-700 hover:text-neutral-100";

/** The height of a row (scm.css draws every row so), which the list lays out by without measuring. */
export const STATUS_ROW_HEIGHT = 24;

interface RowContext {
  kind: GroupKind;
  handlers: RowHandlers;
}

type ListPlacement = Omit<ItemProps<GitStatusEntry>, "item" | "children">;

function sameStyle(a: CSSProperties | undefined, b: CSSProperties | undefined): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  const keys = Object.keys(a) as (keyof CSSProperties)[];
  return keys.length === Object.keys(b).length && keys.every((key) => a[key] === b[key]);
}

// The list hands each row its placement anew whenever it lays itself out (right after the
// rows drawn with the panel, for one); a row placed as before is not drawn again.
function sameRow(a: RowContext & { entry: GitStatusEntry; placement: ListPlacement }, b: typeof a): boolean {
  if (a.entry !== b.entry || a.kind !== b.kind || a.handlers !== b.handlers) return false;
  const p = a.placement as Record<string, unknown>;
  const q = b.placement as Record<string, unknown>;
  const keys = Object.keys(p);
  return (
    keys.length === Object.keys(q).length &&
    keys.every((key) => (key === "style" ? sameStyle(a.placement.style, b.placement.style) : p[key] === q[key]))
  );
}

const StatusRow = memo(function StatusRow({
  entry,
  kind,
  handlers,
  placement,
}: RowContext & { entry: GitStatusEntry; placement: ListPlacement }) {
  const { folder, name } = splitPath(entry.path);
  const badge = BADGES[entry.status];
  const act = (action: () => void) => (e: MouseEvent) => {
    e.stopPropagation();
    action();
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.target !== e.currentTarget) return;
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      handlers.open(entry, kind);
    }
  };
  return (
    <li
      {...placement}
      role="button"
      tabIndex={0}
      aria-label={rowLabel(entry)}
      data-path={entry.path}
      data-group={kind}
      className="sc-row group flex cursor-pointer items-center gap-1.5 px-3 text-[13px] hover:bg-neutral-800/70 focus:bg-neutral-800 focus:outline-none"
      onClick={() => handlers.open(entry, kind)}
      onKeyDown={onKeyDown}
    >
      <span className="flex shrink-0 text-neutral-400">
        <EntryIcon path={entry.path} folder={false} />
      </span>
      <span className="min-w-0 flex-1 truncate">
        <span className="text-neutral-100">{name}</span>
        {folder !== "" && <span className="ml-1.5 text-xs text-neutral-500">{folder}</span>}
        {entry.status === "renamed" && entry.old_path && <span className="ml-1 text-xs text-neutral-500"> · from {entry.old_path}</span>}
      </span>
      <span className="hidden shrink-0 items-center gap-0.5 group-focus-within:flex group-hover:flex">
        {kind === "changes" && (
          <button type="button" aria-label={`Discard changes to ${entry.path}`} className={iconButton} onClick={act(() => handlers.discard(entry.path))}>
            <Undo2 className="h-3.5 w-3.5" />
          </button>
        )}
        {kind === "staged" ? (
          <button type="button" aria-label={`Unstage ${entry.path}`} className={iconButton} onClick={act(() => handlers.unstage(entry.path))}>
            <Minus className="h-3.5 w-3.5" />
          </button>
        ) : (
          <button type="button" aria-label={`Stage ${entry.path}`} className={iconButton} onClick={act(() => handlers.stage(entry.path))}>
            <Plus className="h-3.5 w-3.5" />
          </button>
        )}
      </span>
      <span className={cn("sc-badge", badge.className)} title={entry.status}>
        {badge.letter}
      </span>
    </li>
  );
}, sameRow);

// The list's own element is the group's list of rows, and each of its items is a row.
const RowList = forwardRef<HTMLUListElement, ComponentPropsWithoutRef<"ul">>(function RowList(props, ref) {
  return <ul {...props} ref={ref} />;
});

function RowItem({ item, context, children: _, ...placement }: ItemProps<GitStatusEntry> & ContextProp<RowContext>) {
  return <StatusRow entry={item} kind={context.kind} handlers={context.handlers} placement={placement} />;
}

const rowKey = (_: number, entry: GitStatusEntry) => `${entry.old_path ?? ""}>${entry.path}`;

export function StatusGroup({
  group,
  handlers,
  onGroupAction,
  scroller,
}: {
  group: StatusGroupView;
  handlers: RowHandlers;
  onGroupAction(kind: GroupKind): void;
  /** The panel's scrolling element, in which the rows on screen are drawn. */
  scroller: HTMLElement;
}) {
  const [collapsed, setCollapsed] = useState(false);
  const lower = group.title.toLowerCase();
  const groupAction = group.kind === "staged" ? `Unstage all ${lower}` : `Stage all ${lower}`;
  return (
    <section aria-label={group.title} data-group={group.kind} className="border-b border-neutral-800/70 py-1">
      <header className="flex items-center gap-1 px-1.5 text-xs font-semibold uppercase tracking-wide text-neutral-400">
        <button
          type="button"
          aria-label={`${collapsed ? "Expand" : "Collapse"} ${group.title}`}
          aria-expanded={!collapsed}
          className={iconButton}
          onClick={() => setCollapsed(!collapsed)}
        >
          {collapsed ? <ChevronRight className="h-3.5 w-3.5" /> : <ChevronDown className="h-3.5 w-3.5" />}
        </button>
        <span>{group.title}</span>
        <span className="rounded-full bg-neutral-800 px-1.5 text-[11px] font-normal text-neutral-300" data-count>
          {group.entries.length}
        </span>
        <button type="button" aria-label={groupAction} title={groupAction} className={cn(iconButton, "ml-auto")} onClick={() => onGroupAction(group.kind)}>
          {group.kind === "staged" ? <Minus className="h-3.5 w-3.5" /> : <Plus className="h-3.5 w-3.5" />}
        </button>
      </header>
      {!collapsed && (
        <>
          <Virtuoso
            customScrollParent={scroller}
            data={group.shown}
            // Drawn with the panel: the list would otherwise draw its rows a frame later,
            // once it has measured where it sits in the scroller.
            initialItemCount={group.firstRows ?? 0}
            fixedItemHeight={STATUS_ROW_HEIGHT}
            context={{ kind: group.kind, handlers }}
            computeItemKey={rowKey}
            components={{ List: RowList, Item: RowItem }}
          />
          {group.hidden > 0 && (
            <p className="px-3 py-0.5 text-xs text-neutral-500" data-overflow>
              +{group.hidden} more — collapse some folders first
            </p>
          )}
        </>
      )}
    </section>
  );
}
