// A hive's folder as an expandable, filterable, virtualised tree with the everyday file
// operations: open, new file or folder, rename, delete to the trash, move by dragging,
// reveal, open a terminal there, find in folder and copy the path.
import { DndContext, PointerSensor, useDraggable, useDroppable, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";
import { ChevronRight } from "lucide-react";
import { memo, useEffect, useMemo, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import { Virtuoso, type VirtuosoHandle } from "react-virtuoso";
import { useShallow } from "zustand/react/shallow";
import { appBus } from "../shell/appBus";
import { cn } from "../shell/cn";
import { ContextMenu, type MenuRow } from "../shell/ContextMenu";
import { buttonClass, Dialog } from "../shell/Dialog";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import type { PaneProps } from "../shell/grid/widgetRegistry";
import { useCommandRegistry } from "../shell/commands/commandRegistry";
import { EntryIcon } from "./fileIcons";
import { fileTreeStoreFor, type FileTreeStore } from "./fileTreeStore";
import { openFileInEditor } from "./openFile";
import {
  FIND_IN_FOLDER, copyPath, deleteEntries, deleteQuestion, deleteTargets, dropInto, findInFolder, openInTerminal, revealInFileManager, revealLabel,
  startNewEntry, startRename, submitName,
} from "./treeActions";
import { acquireTreeBinding, revealInTree, toggleFolder } from "./treeBinding";
import { clickOutcome } from "./treeSelection";
import { FilterBox } from "./TreeFilterBox";
import { baseName } from "./treePaths";
import { flattenTree, type TreeRow } from "./treeRows";
import "./editorFiles.css";

/** What every row needs of its tree; the same object for the tree's life, so rows that did not change are not drawn again. */
interface TreeContext {
  hiveId: string;
  store: FileTreeStore;
  /** The rows shown now, for Shift-click ranges. */
  rows(): TreeRow[];
  askDelete: (paths: string[]) => void;
  openMenu: (row: TreeRow, x: number, y: number) => void;
}

function NameInput({ ctx, initial }: { ctx: TreeContext; initial: string }) {
  const ref = useRef<HTMLInputElement>(null);
  const done = useRef(false);
  useEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);
  const finish = (submit: boolean) => {
    if (done.current) return;
    done.current = true;
    if (submit) void submitName(ctx.hiveId, ref.current?.value ?? "");
    else ctx.store.getState().setRenaming(null);
  };
  return (
    <input
      ref={ref}
      className="tree-row__rename-input"
      aria-label="Name"
      defaultValue={initial}
      spellCheck={false}
      onClick={(e) => e.stopPropagation()}
      onDoubleClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === "Enter") finish(true);
        else if (e.key === "Escape") finish(false);
      }}
      onBlur={() => finish(false)}
    />
  );
}

function clickRow(ctx: TreeContext, row: TreeRow, event: MouseEvent) {
  const s = ctx.store.getState();
  const outcome = clickOutcome(ctx.rows(), Object.keys(s.selection), s.focused, row, { shift: event.shiftKey, toggle: event.ctrlKey || event.metaKey });
  s.setSelection(outcome.selection);
  s.setFocused(outcome.focused);
  if (outcome.toggleFolder) void toggleFolder(ctx.hiveId, row.path);
}

const Row = memo(function Row({ ctx, row }: { ctx: TreeContext; row: TreeRow }) {
  const { expanded, selected, focused, renaming } = ctx.store(
    useShallow((s) => ({
      expanded: !!s.expandedPaths[row.path],
      selected: !!s.selection[row.path],
      focused: s.focused === row.path,
      renaming: s.renaming?.path === row.path ? s.renaming : null,
    })),
  );
  const naming = renaming !== null || row.newEntry !== undefined;
  const drag = useDraggable({ id: row.path, disabled: naming });
  const drop = useDroppable({ id: row.path, disabled: !row.isDir });
  const ref = (el: HTMLDivElement | null) => {
    drag.setNodeRef(el);
    drop.setNodeRef(el);
  };

  const onKeyDown = (e: KeyboardEvent) => {
    if (naming) return;
    if (e.key === "Enter") {
      e.preventDefault();
      if (row.isDir) void toggleFolder(ctx.hiveId, row.path);
      else openFileInEditor(row.path);
    } else if (e.key === "F2") {
      e.preventDefault();
      startRename(ctx.hiveId, row.path);
    } else if (e.key === "Delete" || e.key === "Backspace") {
      e.preventDefault();
      ctx.askDelete(deleteTargets(ctx.hiveId, row.path));
    }
  };

  return (
    <div
      ref={ref}
      {...drag.attributes}
      {...(naming ? {} : drag.listeners)}
      role="treeitem"
      aria-level={row.depth + 1}
      aria-expanded={row.isDir ? expanded : undefined}
      aria-selected={selected}
      tabIndex={focused ? 0 : -1}
      data-path={row.path}
      data-testid="tree-row"
      className={cn(
        "tree-row",
        selected && "tree-row--selected",
        focused && "tree-row--focused",
        drop.isOver && row.isDir && drag.active?.id !== row.path && "tree-row--drop-target",
        drag.isDragging && "tree-row--dragging",
      )}
      style={{ paddingLeft: `calc(var(--space-4) * ${row.depth} + var(--space-2))` }}
      onClick={(e) => !naming && clickRow(ctx, row, e)}
      onDoubleClick={() => !naming && !row.isDir && openFileInEditor(row.path)}
      onKeyDown={onKeyDown}
      onContextMenu={(e) => {
        e.preventDefault();
        e.stopPropagation();
        if (!naming) ctx.openMenu(row, e.clientX, e.clientY);
      }}
    >
      {row.isDir ? (
        <ChevronRight aria-hidden className={cn("tree-row__caret", expanded && "tree-row__caret--expanded")} />
      ) : (
        <span className="tree-row__caret-spacer" />
      )}
      <EntryIcon path={row.path} folder={row.isDir} expanded={expanded} />
      {naming ? (
        <NameInput ctx={ctx} initial={row.newEntry ? "" : row.name} />
      ) : (
        <span className="tree-row__name">{row.name}</span>
      )}
    </div>
  );
});

function menuRows(ctx: TreeContext, row: TreeRow): MenuRow[] {
  const many = Object.keys(ctx.store.getState().selection).length > 1;
  const folderOnly = (run: () => void) => ({ disabled: !row.isDir, run });
  return [
    { label: "New File", ...folderOnly(() => startNewEntry(ctx.hiveId, row.path, "new-file")) },
    { label: "New Folder", ...folderOnly(() => startNewEntry(ctx.hiveId, row.path, "new-folder")) },
    "separator",
    { label: "Rename", shortcut: "F2", run: () => startRename(ctx.hiveId, row.path) },
    {
      label: many ? `Delete ${Object.keys(ctx.store.getState().selection).length} items` : "Delete",
      shortcut: "Del",
      danger: true,
      run: () => ctx.askDelete(deleteTargets(ctx.hiveId, row.path)),
    },
    "separator",
    { label: revealLabel("Open in File Manager"), run: () => void revealInFileManager(row.path) },
    ...(row.isDir
      ? [
          { label: "Open in Terminal", run: () => openInTerminal(row.path) },
          // Offered once the search area has registered its command.
          { label: "Find in Folder", disabled: !useCommandRegistry.getState().commands.has(FIND_IN_FOLDER), run: () => findInFolder(ctx.hiveId, row.path) },
        ]
      : []),
    "separator",
    { label: "Copy Path", run: () => void copyPath(ctx.hiveId, row.path, false) },
    { label: "Copy Relative Path", run: () => void copyPath(ctx.hiveId, row.path, true) },
  ];
}

function DeleteDialog({ paths, onDone, hiveId }: { paths: string[] | null; onDone: () => void; hiveId: string }) {
  return (
    <Dialog
      open={paths !== null}
      onOpenChange={(open) => !open && onDone()}
      title={paths ? deleteQuestion(paths) : ""}
      description={paths && paths.length === 1 ? `${baseName(paths[0]!)} moves to the trash, from where you can restore it.` : "They move to the trash, from where you can restore them."}
    >
      <div className="flex justify-end gap-2">
        <button type="button" className={buttonClass.secondary} onClick={onDone}>
          Cancel
        </button>
        <button
          type="button"
          className={buttonClass.danger}
          autoFocus
          onClick={() => {
            if (paths) void deleteEntries(hiveId, paths);
            onDone();
          }}
        >
          Move to Trash
        </button>
      </div>
    </Dialog>
  );
}

/** The tree of one hive's folder; it stays bound to that folder while mounted. */
export function FileTree({ hiveId, rootPath }: { hiveId: string; rootPath: string }) {
  const store = fileTreeStoreFor(hiveId);
  useEffect(() => acquireTreeBinding(hiveId, rootPath), [hiveId, rootPath]);

  const data = store(
    useShallow((s) => ({
      bound: s.hiveId === hiveId && s.rootPath !== null,
      rootPath: s.rootPath,
      childrenByPath: s.childrenByPath,
      rootError: s.rootError,
      expandedPaths: s.expandedPaths,
      filter: s.filter,
      renaming: s.renaming,
    })),
  );
  const rows = useMemo(() => flattenTree(data), [data.rootPath, data.childrenByPath, data.expandedPaths, data.filter, data.renaming]);
  const [menu, setMenu] = useState<{ row: TreeRow; x: number; y: number } | null>(null);
  const [deleting, setDeleting] = useState<string[] | null>(null);
  const list = useRef<VirtuosoHandle>(null);
  const rowsRef = useRef(rows);
  rowsRef.current = rows;

  useEffect(() => {
    const offReveal = appBus.on("file-tree.reveal", ({ filePath }) => void revealInTree(hiveId, filePath));
    const offScroll = appBus.on("file-tree.scroll-to", ({ path }) => {
      const index = rowsRef.current.findIndex((r) => r.path === path);
      if (index >= 0) list.current?.scrollToIndex({ index, align: "center" });
    });
    return () => {
      offReveal();
      offScroll();
    };
  }, [hiveId]);

  const sensors = useSensors(useSensor(PointerSensor, DRAG_START));
  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (over && over.id !== active.id) void dropInto(hiveId, String(active.id), String(over.id));
  };

  const ctx = useMemo<TreeContext>(
    () => ({ hiveId, store, rows: () => rowsRef.current, askDelete: setDeleting, openMenu: (row, x, y) => setMenu({ row, x, y }) }),
    [hiveId, store],
  );

  let body;
  // Until the folder's first listing answers there is nothing to call empty yet.
  const rootListed = data.bound && data.childrenByPath[data.rootPath!] !== undefined;
  if (data.bound && !rootListed && data.rootError !== null) {
    body = (
      <p role="alert" className="file-tree__error">
        Couldn't read the folder: {data.rootError}
      </p>
    );
  } else if (!rootListed) body = <p className="file-tree__empty">Loading…</p>;
  else if (rows.length === 0) body = <p className="file-tree__empty">{data.filter.trim() !== "" ? "No matches" : "Empty folder"}</p>;
  else
    body = (
      <DndContext sensors={sensors} onDragEnd={onDragEnd}>
        <Virtuoso
          ref={list}
          role="tree"
          aria-label="Files"
          className="file-tree__list"
          style={{ height: "100%" }}
          data={rows}
          // The first screen of rows is drawn at once instead of after the list measured itself.
          initialItemCount={Math.min(rows.length, FIRST_ROWS)}
          fixedItemHeight={TREE_ROW_HEIGHT}
          overscan={20}
          computeItemKey={(_, row) => row.path}
          itemContent={(_, row) => <Row ctx={ctx} row={row} />}
        />
      </DndContext>
    );

  return (
    <div className="file-tree" data-testid="file-tree" data-hive-id={hiveId}>
      <FilterBox store={store} />
      <div
        className="file-tree__body"
        onContextMenu={(e) => {
          // The empty part of the tree: new entries go into the hive's folder.
          e.preventDefault();
          e.stopPropagation();
          const root = store.getState().rootPath ?? rootPath;
          setMenu({ row: { path: root, name: baseName(root), depth: -1, isDir: true }, x: e.clientX, y: e.clientY });
        }}
      >
        {body}
      </div>
      {menu && (
        <ContextMenu x={menu.x} y={menu.y} rows={menuRows(ctx, menu.row)} label="File actions" testId="file-tree-menu" onClose={() => setMenu(null)} />
      )}
      <DeleteDialog paths={deleting} hiveId={hiveId} onDone={() => setDeleting(null)} />
    </div>
  );
}

/**
 * A drag starts once the pointer has moved 6 px. One object for the page's life: a new one
 * at each render gave the drag-and-drop context new sensors, and it drew every row again.
 */
const DRAG_START = { activationConstraint: { distance: 6 } };

/** The height of every row, as `.tree-row` draws it; the list then never measures rows. */
export const TREE_ROW_HEIGHT = 24;
/** Rows drawn before the list knows its height: more than a tall screen shows. */
const FIRST_ROWS = 60;

/** The pane kind "file-tree": the tree of the hive named by its `hiveId` parameter. */
export function FileTreePane({ params }: PaneProps) {
  const hiveId = typeof params.hiveId === "string" ? params.hiveId : null;
  const hive = useOpenHivesStore((s) => (hiveId ? s.hives.find((h) => h.id === hiveId) ?? null : null));
  if (!hiveId) return <div role="alert" className="file-tree__error">File tree pane is missing required param (hiveId).</div>;
  if (!hive || hive.path === "") {
    return <div className="file-tree__empty">Hive has no path — open or create a folder to populate the file tree.</div>;
  }
  return <FileTree hiveId={hiveId} rootPath={hive.path} />;
}
