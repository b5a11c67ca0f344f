// The kanban board of one hive: filters, four columns, quick add and drag and drop.
import { DndContext, DragOverlay, PointerSensor, useDraggable, useDroppable, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";
import { GripVertical, Plus } from "lucide-react";
import { memo, useEffect, useMemo, useRef, useState } from "react";
import { Dialog, buttonClass, inputClass } from "../shell/Dialog";
import { platformShortcut } from "../shell/commands/shortcutDisplay";
import { shellToast } from "../shell/toast/toastSink";
import { TASK_PRIORITIES, type Task, type TaskPriority, type TaskStatus } from "./schemas";
import { COLUMNS, PRIORITY_INFO, cardDescription, columnOf, hasFilters, matchesFilters, tagColor } from "./taskTexts";
import { hiveKey, useTasksStore } from "./tasksStore";
import { useTaskDetailStore } from "./taskDetailStore";
import { appBus } from "../shell/appBus";
import { VIRTUALISE_FROM, VirtualCards } from "./VirtualCards";
import { claimQuickAdd } from "./quickAddRequests";


function reportFailure(failure: unknown, fallback: string) {
  shellToast({ title: "Tasks", description: failure instanceof Error ? failure.message : fallback, variant: "error" });
}

const Card = memo(function Card({ task, overlay = false }: { task: Task; overlay?: boolean }) {
  const { attributes, listeners, setNodeRef, isDragging } = useDraggable({ id: `task:${task.id}`, disabled: overlay });
  const { setNodeRef: setDropRef } = useDroppable({ id: `card:${task.id}`, disabled: overlay });
  const openDetail = useTaskDetailStore((s) => s.open);
  const info = PRIORITY_INFO[task.priority];
  return (
    <div
      ref={(node) => {
        setNodeRef(node);
        setDropRef(node);
      }}
      role="button"
      tabIndex={0}
      data-testid={`task-card-${task.id}`}
      data-task-id={task.id}
      aria-label={`${task.title} — ${task.priority} priority — ${task.status}`}
      onClick={() => openDetail(task.id)}
      onKeyDown={(e) => e.key === "Enter" && openDetail(task.id)}
      className={`relative flex gap-2 rounded-md border border-neutral-800 bg-neutral-900 p-2 pl-3 text-left ${isDragging ? "opacity-40" : ""}`}
    >
      <span className="absolute inset-y-0 left-0 w-1 rounded-l-md" style={{ background: info.accent }} />
      <div className="min-w-0 flex-1">
        <div className="font-medium text-neutral-100">{task.title}</div>
        {task.description && <div className="mt-1 text-xs text-neutral-400">{cardDescription(task.description)}</div>}
        <div className="mt-1 flex flex-wrap items-center gap-1 text-[11px]">
          <span className="rounded bg-neutral-800 px-1.5">{info.label}</span>
          {task.tags.slice(0, 3).map((tag) => (
            <span key={tag} className="rounded px-1.5 text-neutral-950" style={{ background: tagColor(tag) }}>{tag}</span>
          ))}
          {task.assigned_worker_id && <span className="ml-auto flex h-4 w-4 items-center justify-center rounded-full bg-neutral-700">{task.assigned_worker_id[0]!.toUpperCase()}</span>}
        </div>
      </div>
      <button type="button" aria-label="Drag task" data-testid={`task-handle-${task.id}`} className="cursor-grab text-neutral-500" onClick={(e) => e.stopPropagation()} {...listeners} {...attributes} tabIndex={-1}>
        <GripVertical className="h-4 w-4" />
      </button>
    </div>
  );
});

function Column({ status, title, tasks, onFocus }: { status: TaskStatus; title: string; tasks: Task[]; onFocus: () => void }) {
  const { setNodeRef, isOver } = useDroppable({ id: `column:${status}` });
  const scroller = useRef<HTMLDivElement | null>(null);
  return (
    <section aria-label={title} onFocus={onFocus} className="flex min-w-[220px] flex-1 flex-col rounded-lg bg-neutral-950/60" data-testid={`task-column-${status}`}>
      <header className="flex items-center justify-between px-3 py-2 text-sm font-semibold text-neutral-300">
        {title}
        <span aria-label={`${tasks.length} tasks`} className="rounded bg-neutral-800 px-1.5 text-xs">{tasks.length}</span>
      </header>
      <div
        ref={(node) => {
          setNodeRef(node);
          scroller.current = node;
        }}
        className={`flex min-h-24 flex-1 flex-col gap-2 overflow-auto p-2 ${isOver ? "bg-neutral-800/40" : ""}`}
      >
        {tasks.length === 0 ? (
          <p className="text-xs text-neutral-600">{`No tasks yet. Drag here or press ${platformShortcut("Mod+Shift+A")} to create.`}</p>
        ) : tasks.length >= VIRTUALISE_FROM ? (
          <VirtualCards tasks={tasks} scroller={scroller} render={(t) => <Card task={t} />} />
        ) : (
          tasks.map((t) => <Card key={t.id} task={t} />)
        )}
      </div>
    </section>
  );
}

function QuickAddDialog({ open, onClose, initialStatus, hiveId }: { open: boolean; onClose: () => void; initialStatus: TaskStatus; hiveId: string | null }) {
  const quickAdd = useTasksStore((s) => s.quickAdd);
  const [title, setTitle] = useState("");
  const [status, setStatus] = useState<TaskStatus>(initialStatus);
  const [priority, setPriority] = useState<TaskPriority>("medium");
  useEffect(() => {
    if (open) {
      setTitle("");
      setStatus(initialStatus);
      setPriority("medium");
    }
  }, [open, initialStatus]);
  const submit = () => {
    const trimmed = title.trim();
    if (!trimmed) return;
    onClose();
    quickAdd({ hiveId, title: trimmed, status, priority }).catch((f) => reportFailure(f, "Create failed; reverted."));
  };
  return (
    <Dialog open={open} onOpenChange={(o) => !o && onClose()} title="New task" description="Captures into the selected column. Enter to create, Esc to cancel.">
      <form className="flex flex-col gap-3" onSubmit={(e) => { e.preventDefault(); submit(); }}>
        <label className="flex flex-col gap-1">Title
          <input autoFocus className={inputClass} maxLength={200} placeholder="What needs doing?" value={title} onChange={(e) => setTitle(e.target.value)} data-testid="quick-add-title" />
        </label>
        <label className="flex flex-col gap-1">Column
          <select className={inputClass} value={status} onChange={(e) => setStatus(e.target.value as TaskStatus)}>
            {COLUMNS.map((c) => <option key={c.status} value={c.status}>{c.title}</option>)}
          </select>
        </label>
        <label className="flex flex-col gap-1">Priority
          <select className={inputClass} value={priority} onChange={(e) => setPriority(e.target.value as TaskPriority)}>
            {TASK_PRIORITIES.map((p) => <option key={p} value={p}>{PRIORITY_INFO[p].label}</option>)}
          </select>
        </label>
        <div className="flex justify-end gap-2">
          <button type="button" className={buttonClass.secondary} onClick={onClose}>Cancel</button>
          <button type="submit" className={buttonClass.primary} disabled={title.trim() === ""} data-testid="quick-add-create">Create</button>
        </div>
      </form>
    </Dialog>
  );
}

/** Where a drop lands: a column's end, or the place of the card it was dropped on. */
export function resolveDrop(overId: string, shown: Record<TaskStatus, Task[]>): { status: TaskStatus; index: number } | null {
  if (overId.startsWith("column:")) {
    const status = overId.slice(7) as TaskStatus;
    return shown[status] ? { status, index: shown[status].length } : null;
  }
  if (overId.startsWith("card:")) {
    const id = overId.slice(5);
    for (const c of COLUMNS) {
      const index = shown[c.status].findIndex((t) => t.id === id);
      if (index >= 0) return { status: c.status, index };
    }
  }
  return null;
}

export function TaskBoard({ hiveId }: { hiveId: string | null }) {
  const key = hiveKey(hiveId);
  const tasks = useTasksStore((s) => s.tasks);
  const loaded = useTasksStore((s) => s.loadedForHive[key] === true);
  const loadingError = useTasksStore((s) => s.loadingError);
  const filters = useTasksStore((s) => s.filtersByHive[key]) ?? { priority: [], worker_id: null, tags: [] };
  const { loadFor, applyDrop, setFilters, clearFilters } = useTasksStore.getState();
  const [quickOpen, setQuickOpen] = useState(false);
  const [lastColumn, setLastColumn] = useState<TaskStatus>("backlog");
  const [dragging, setDragging] = useState<Task | null>(null);
  const board = useRef<HTMLDivElement>(null);
  const sensors = useSensors(useSensor(PointerSensor, DRAG_START));

  useEffect(() => {
    if (!loaded) void loadFor(hiveId);
  }, [loaded, hiveId, loadFor]);

  useEffect(() => {
    // The payload names no hive today; a board of another hive would stay closed if it did.
    return appBus.on("tasks.quickAdd.open", (payload) => {
      const target = (payload as { hiveId?: string }).hiveId;
      if (target !== undefined && target !== hiveId) return;
      // A board in a hidden hive's grid stays closed; the first shown board takes the request.
      if (board.current?.closest('[aria-hidden="true"]')) return;
      // One request opens one dialog, even when the current hive shows its board twice.
      if (typeof payload === "object" && payload !== null && !claimQuickAdd(payload)) return;
      setQuickOpen(true);
    });
  }, [hiveId]);

  const mine = useMemo(() => tasks.filter((t) => t.hive_id === hiveId), [tasks, hiveId]);
  const shown = useMemo(() => {
    const byColumn = Object.fromEntries(COLUMNS.map((c) => [c.status, [] as Task[]])) as Record<TaskStatus, Task[]>;
    for (const t of mine) if (matchesFilters(t, filters)) byColumn[columnOf(t)].push(t);
    for (const c of COLUMNS) byColumn[c.status].sort((a, b) => a.position - b.position);
    return byColumn;
  }, [mine, filters]);
  const tags = useMemo(() => [...new Set(Object.values(shown).flat().flatMap((t) => t.tags))].sort().slice(0, 8), [shown]);

  const onDragEnd = (event: DragEndEvent) => {
    setDragging(null);
    if (!event.over) return;
    const taskId = String(event.active.id).slice(5);
    const target = resolveDrop(String(event.over.id), shown);
    if (!target) return;
    applyDrop({ hiveId, taskId, targetStatus: target.status, insertIndex: target.index }).catch((f) => reportFailure(f, "Move failed; reverted."));
  };

  return (
    <div ref={board} className="flex min-h-0 flex-1 flex-col gap-2 p-3" data-testid="task-board">
      {loadingError && <div role="alert" className="rounded bg-red-900/40 px-3 py-2 text-red-300">{loadingError}</div>}
      <div role="toolbar" aria-label="Task filters" className="flex flex-wrap items-center gap-2 text-xs">
        <div role="group" aria-label="Priority" className="flex gap-1">
          {TASK_PRIORITIES.map((p) => {
            const on = filters.priority.includes(p);
            return (
              <button key={p} type="button" aria-pressed={on} onClick={() => setFilters(hiveId, { priority: on ? filters.priority.filter((x) => x !== p) : [...filters.priority, p] })}
                className={`rounded-full border px-2 py-0.5 ${on ? "border-emerald-500 text-emerald-300" : "border-neutral-700 text-neutral-400"}`}>{PRIORITY_INFO[p].label}</button>
            );
          })}
        </div>
        {tags.length > 0 && (
          <div role="group" aria-label="Tags" className="flex gap-1">
            {tags.map((tag) => {
              const on = filters.tags.includes(tag);
              return (
                <button key={tag} type="button" aria-pressed={on} onClick={() => setFilters(hiveId, { tags: on ? filters.tags.filter((x) => x !== tag) : [...filters.tags, tag] })}
                  className={`rounded-full border px-2 py-0.5 ${on ? "border-emerald-500" : "border-neutral-700"}`} style={{ color: tagColor(tag) }}>{tag}</button>
              );
            })}
          </div>
        )}
        {hasFilters(filters) && <button type="button" className="text-neutral-400 underline" onClick={() => clearFilters(hiveId)}>Clear filters</button>}
        <button type="button" className={`${buttonClass.secondary} ml-auto flex items-center gap-1`} onClick={() => setQuickOpen(true)} data-testid="task-quick-add">
          <Plus className="h-3 w-3" /> New task
        </button>
      </div>
      <DndContext sensors={sensors} onDragStart={(e) => setDragging(mine.find((t) => `task:${t.id}` === e.active.id) ?? null)} onDragEnd={onDragEnd} onDragCancel={() => setDragging(null)}>
        <div className="flex min-h-0 flex-1 gap-3 overflow-x-auto">
          {COLUMNS.map((c) => <Column key={c.status} status={c.status} title={c.title} tasks={shown[c.status]} onFocus={() => setLastColumn(c.status)} />)}
        </div>
        <DragOverlay>{dragging ? <Card task={dragging} overlay /> : null}</DragOverlay>
      </DndContext>
      <QuickAddDialog open={quickOpen} onClose={() => setQuickOpen(false)} initialStatus={lastColumn} hiveId={hiveId} />
    </div>
  );
}

/**
 * A drag starts once the pointer has moved 4 px. One object for the page's life: a new one at
 * each render gives the drag-and-drop context new sensors, and every card is drawn again.
 */
const DRAG_START = { activationConstraint: { distance: 4 } };
