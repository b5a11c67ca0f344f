// The strip of an editor pane's tabs: activate, close (middle click or the close button),
// reorder by dragging, and the tab menu.
import { closestCenter, DndContext, KeyboardSensor, PointerSensor, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";
import { horizontalListSortingStrategy, SortableContext, sortableKeyboardCoordinates, useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { appBus } from "../shell/appBus";
import { cn } from "../shell/cn";
import { ContextMenu, type MenuRow } from "../shell/ContextMenu";
import { useDirtyStore } from "./dirtyStore";
import { fileIcon } from "./fileIcons";
import type { CloseKind } from "./closeTabs";
import { baseName } from "./treePaths";
import { emptyEditorText } from "./editorTexts";
import { revealLabel } from "./treeActions";
import { shellApi } from "../shell/shellApi";

function Tab({
  file,
  active,
  onActivate,
  onClose,
  onMenu,
}: {
  file: string;
  active: boolean;
  onActivate: () => void;
  onClose: () => void;
  onMenu: (x: number, y: number) => void;
}) {
  const dirty = useDirtyStore((s) => !!s.dirty[file]);
  const sortable = useSortable({ id: file });
  const Icon = fileIcon(file);
  const name = baseName(file);
  return (
    <div
      ref={sortable.setNodeRef}
      {...sortable.attributes}
      {...sortable.listeners}
      role="tab"
      aria-selected={active}
      aria-label={dirty ? `${name}, unsaved changes` : name}
      title={file}
      tabIndex={active ? 0 : -1}
      data-path={file}
      data-testid="editor-tab"
      className={cn("editor-tab", active && "editor-tab--active", dirty && "editor-tab--dirty")}
      style={{ transform: CSS.Translate.toString(sortable.transform), transition: sortable.transition }}
      onClick={onActivate}
      onKeyDown={(e) => {
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          onActivate();
        } else sortable.listeners?.onKeyDown?.(e);
      }}
      onAuxClick={(e) => {
        if (e.button === 1) {
          e.preventDefault();
          onClose();
        }
      }}
      onContextMenu={(e) => {
        e.preventDefault();
        e.stopPropagation();
        onMenu(e.clientX, e.clientY);
      }}
    >
      <Icon aria-hidden className="editor-tab__icon" />
      <span className="editor-tab__name">{name}</span>
      {dirty && <span className="editor-tab__dirty" aria-hidden />}
      <button
        type="button"
        className="editor-tab__close"
        aria-label={`Close ${name}`}
        tabIndex={-1}
        onPointerDown={(e) => e.stopPropagation()}
        onClick={(e) => {
          e.stopPropagation();
          onClose();
        }}
      >
        <X className="h-3 w-3" />
      </button>
    </div>
  );
}

export function EditorTabBar({
  tabs,
  active,
  onActivate,
  onClose,
  onReorder,
}: {
  tabs: string[];
  active: string | null;
  onActivate: (file: string) => void;
  onClose: (kind: CloseKind, file: string | null) => void;
  onReorder: (from: number, to: number) => void;
}) {
  const scroller = useRef<HTMLDivElement>(null);
  const [canScrollRight, setCanScrollRight] = useState(false);
  const [menu, setMenu] = useState<{ file: string; x: number; y: number } | null>(null);
  const sensors = useSensors(
    useSensor(PointerSensor, DRAG_START),
    useSensor(KeyboardSensor, KEYBOARD_SORTING),
  );

  useEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const check = () => setCanScrollRight(el.scrollWidth - el.clientWidth - el.scrollLeft > 1);
    check();
    el.addEventListener("scroll", check, { passive: true });
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(check);
    observer?.observe(el);
    return () => {
      el.removeEventListener("scroll", check);
      observer?.disconnect();
    };
  }, [tabs.length]);

  const onDragEnd = ({ active: dragged, over }: DragEndEvent) => {
    if (!over) return;
    const from = tabs.indexOf(String(dragged.id));
    const to = tabs.indexOf(String(over.id));
    if (from >= 0 && to >= 0 && from !== to) onReorder(from, to);
  };

  const menuRows = (file: string): MenuRow[] => [
    { label: "Close", shortcut: "Cmd+W", run: () => onClose("one", file) },
    { label: "Close Others", run: () => onClose("others", file) },
    { label: "Close to the Right", run: () => onClose("to-right", file) },
    { label: "Close All", run: () => onClose("all", null) },
    "separator",
    { label: "Reveal in File Tree", run: () => appBus.emit("file-tree.reveal", { filePath: file }) },
    {
      label: revealLabel("Open Containing Folder"),
      run: () => void shellApi.revealInFileManager(file).catch((error) => console.error("[editor-tabs] reveal_in_file_manager failed", error)),
    },
  ];

  if (tabs.length === 0) return <div className="editor-tab-bar editor-tabs-empty">{emptyEditorText()}</div>;
  return (
    <div className={cn("editor-tab-bar", canScrollRight && "editor-tab-bar--can-scroll-right")}>
      <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
        <SortableContext items={tabs} strategy={horizontalListSortingStrategy}>
          <div ref={scroller} role="tablist" aria-label="Open files" className="editor-tab-bar__scroller">
            {tabs.map((file) => (
              <Tab
                key={file}
                file={file}
                active={file === active}
                onActivate={() => onActivate(file)}
                onClose={() => onClose("one", file)}
                onMenu={(x, y) => setMenu({ file, x, y })}
              />
            ))}
          </div>
        </SortableContext>
      </DndContext>
      {menu && <ContextMenu x={menu.x} y={menu.y} rows={menuRows(menu.file)} label="Tab actions" testId="editor-tab-menu" onClose={() => setMenu(null)} />}
    </div>
  );
}

/**
 * A drag starts once the pointer has moved 4 px; arrow keys move a tab picked up with the
 * keyboard. One object each for the page's life: new ones at each render give the
 * drag-and-drop context new sensors, and every tab is drawn again.
 */
const DRAG_START = { activationConstraint: { distance: 4 } };
const KEYBOARD_SORTING = { coordinateGetter: sortableKeyboardCoordinates };
