// The strip of hive tabs in the title bar: home button, scrolling tabs (reorderable by
// dragging or with the keyboard), the new-hive button and the global buttons.
import {
  DndContext,
  KeyboardSensor,
  PointerSensor,
  closestCenter,
  useSensor,
  useSensors,
  type DragEndEvent,
} from "@dnd-kit/core";
import { SortableContext, horizontalListSortingStrategy, sortableKeyboardCoordinates, useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { ChevronLeft, ChevronRight, Command, Hexagon, Keyboard, Plus, Settings, X } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { useShallow } from "zustand/react/shallow";
import { useSessionStore } from "../../account-billing/sessionStore";
import { useSettingsStore, useStatusStore } from "../../account-billing/stores";
import { appBus } from "../appBus";
import { cn } from "../cn";
import { platformShortcut } from "../commands/shortcutDisplay";
import { detectMac } from "../keybindings/chords";
import { Tip } from "../Tip";
import { hiveColorSwatch } from "../hives/hiveColor";
import { isHiveViewVisible, useOpenHivesStore, type OpenHive } from "../hives/openHivesStore";
import { planVariant, usePlanStatusStore } from "../hives/planStatus";
import { useWorkerCounts, workerCountOf } from "../hives/workerCounts";
import { usePaletteStore } from "../paletteStore";
import { CloseHiveDialog } from "./CloseHiveDialog";

export function avatarLetter(user: { name: string | null; email: string } | null): string {
  const source = user?.name?.trim() || user?.email?.trim() || "";
  return source === "" ? "?" : Array.from(source)[0]!.toUpperCase();
}

export function formatBalance(balance: number): string {
  return balance.toLocaleString();
}

function HiveTab({ hive, active, onClose }: { hive: OpenHive; active: boolean; onClose: (id: string) => void }) {
  const workers = useWorkerCounts((s) => s.counts[hive.id] ?? 0);
  const status = usePlanStatusStore((s) => s.byHive[hive.id] ?? null);
  const activate = useOpenHivesStore((s) => s.activate);
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id: hive.id });

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      activate(hive.id);
    } else if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "w") {
      event.preventDefault();
      onClose(hive.id);
    } else {
      listeners?.onKeyDown?.(event);
    }
  };

  return (
    <div
      ref={setNodeRef}
      {...attributes}
      {...listeners}
      role="tab"
      aria-selected={active}
      aria-label={`${hive.name}, ${workers} ${workers === 1 ? "worker" : "workers"}`}
      tabIndex={active ? 0 : -1}
      className={cn(
        "hive-tab group flex h-7 shrink-0 cursor-default select-none items-center gap-2 rounded-md border px-2.5 text-xs",
        active
          ? "border-neutral-700 bg-neutral-800 text-neutral-100"
          : "border-transparent text-neutral-400 hover:bg-neutral-800/60 hover:text-neutral-200",
      )}
      data-hive-id={hive.id}
      data-active={active ? "true" : "false"}
      data-dragging={isDragging ? "true" : "false"}
      style={{
        ["--hive-tab-accent" as string]: hiveColorSwatch(hive.color),
        transform: CSS.Translate.toString(transform),
        transition,
      }}
      onClick={() => activate(hive.id)}
      onKeyDown={onKeyDown}
    >
      <span
        aria-hidden
        className="h-2 w-2 rounded-full bg-[var(--hive-tab-accent)]"
        data-plan-variant={planVariant(status)}
      />
      <span className="max-w-[10rem] truncate">{hive.name}</span>
      <span className="text-neutral-500">{workers}w</span>
      <button
        type="button"
        aria-label={`Close ${hive.name}`}
        className="rounded p-0.5 text-neutral-500 opacity-60 hover:bg-neutral-700 hover:text-neutral-100 group-hover:opacity-100"
        onPointerDown={(e) => e.stopPropagation()}
        onClick={(e) => {
          e.stopPropagation();
          onClose(hive.id);
        }}
      >
        <X className="h-3 w-3" />
      </button>
    </div>
  );
}

function useChevrons(row: React.RefObject<HTMLDivElement | null>, tabCount: number) {
  const [edges, setEdges] = useState({ left: false, right: false });
  const measure = useCallback(() => {
    const el = row.current;
    if (!el) return;
    setEdges({ left: el.scrollLeft > 1, right: el.scrollWidth - el.clientWidth - el.scrollLeft > 1 });
  }, [row]);
  useLayoutEffect(measure, [measure, tabCount]);
  useEffect(() => {
    const el = row.current;
    if (!el) return;
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    observer?.observe(el);
    window.addEventListener("resize", measure);
    return () => {
      observer?.disconnect();
      window.removeEventListener("resize", measure);
    };
  }, [row, measure]);
  return { edges, measure };
}

export function HiveTabStrip({ onNewHive }: { onNewHive?: () => void }) {
  const { hives, currentHiveId, visible } = useOpenHivesStore(
    useShallow((s) => ({ hives: s.hives, currentHiveId: s.currentHiveId, visible: isHiveViewVisible(s) })),
  );
  const { goHome, reorder, requestClose, closeConfirmed } = useOpenHivesStore.getState();
  const [confirming, setConfirming] = useState<OpenHive | null>(null);
  const confirmWorkers = useWorkerCounts((s) => (confirming ? (s.counts[confirming.id] ?? 0) : 0));
  const row = useRef<HTMLDivElement>(null);
  const { edges, measure } = useChevrons(row, hives.length);
  const sensors = useSensors(
    useSensor(PointerSensor, DRAG_START),
    useSensor(KeyboardSensor, KEYBOARD_SORTING),
  );

  const close = useCallback(
    async (id: string) => {
      const hive = useOpenHivesStore.getState().hives.find((h) => h.id === id);
      if (!hive) return;
      const { needsConfirmation } = await requestClose(id);
      if (needsConfirmation) setConfirming(hive);
    },
    [requestClose],
  );

  useEffect(
    () =>
      appBus.on("hive.close.confirm-requested", ({ id }) => {
        const hive = useOpenHivesStore.getState().hives.find((h) => h.id === id);
        if (hive) setConfirming(hive);
      }),
    [],
  );

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    const ids = hives.map((h) => h.id);
    const from = ids.indexOf(String(active.id));
    const to = ids.indexOf(String(over.id));
    if (from < 0 || to < 0) return;
    ids.splice(to, 0, ids.splice(from, 1)[0]!);
    reorder(ids);
  };

  const scrollBy = (direction: 1 | -1) => {
    const el = row.current;
    el?.scrollBy({ left: direction * el.clientWidth * 0.6, behavior: "smooth" });
  };

  return (
    <div
      role="tablist"
      aria-label="Hives"
      aria-orientation="horizontal"
      className="hive-top-tab-bar flex min-w-0 flex-1 items-center gap-1"
      data-keymap-context="hive.focused"
    >
      <Tip label="Welcome screen" delay={500}>
        <button
          type="button"
          aria-label="Go to welcome screen"
          className="hive-brand-icon flex h-7 w-7 shrink-0 items-center justify-center rounded-md text-emerald-400 hover:bg-neutral-800 data-[active=true]:bg-neutral-800"
          data-active={visible ? "false" : "true"}
          onClick={goHome}
        >
          <Hexagon className="h-4 w-4" />
        </button>
      </Tip>
      <button
        type="button"
        aria-label="Scroll tabs left"
        tabIndex={edges.left ? 0 : -1}
        className={cn("shrink-0 rounded p-0.5 text-neutral-500 hover:text-neutral-200", !edges.left && "invisible")}
        onClick={() => scrollBy(-1)}
      >
        <ChevronLeft className="h-3.5 w-3.5" />
      </button>
      <div
        ref={row}
        className="flex min-w-0 items-center gap-1 overflow-x-hidden"
        onScroll={measure}
        onWheel={(e) => {
          if (Math.abs(e.deltaY) > Math.abs(e.deltaX) && row.current) row.current.scrollLeft += e.deltaY;
        }}
      >
        <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
          <SortableContext items={hives.map((h) => h.id)} strategy={horizontalListSortingStrategy}>
            {hives.map((hive) => (
              <HiveTab key={hive.id} hive={hive} active={visible && hive.id === currentHiveId} onClose={(id) => void close(id)} />
            ))}
          </SortableContext>
        </DndContext>
        <button
          type="button"
          className="flex h-7 shrink-0 items-center gap-1 rounded-md px-2 text-xs text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100"
          onClick={onNewHive}
        >
          <Plus className="h-3.5 w-3.5" />
          <span>{`New Hive (${platformShortcut("Mod+N")})`}</span>
        </button>
      </div>
      <button
        type="button"
        aria-label="Scroll tabs right"
        tabIndex={edges.right ? 0 : -1}
        className={cn("shrink-0 rounded p-0.5 text-neutral-500 hover:text-neutral-200", !edges.right && "invisible")}
        onClick={() => scrollBy(1)}
      >
        <ChevronRight className="h-3.5 w-3.5" />
      </button>
      <div className="flex-1" />
      <GlobalCluster />
      <CloseHiveDialog
        hive={confirming}
        workers={confirming ? confirmWorkers || workerCountOf(confirming.id) : 0}
        onKeepOpen={() => setConfirming(null)}
        onCloseAnyway={() => {
          const hive = confirming;
          setConfirming(null);
          if (hive) void closeConfirmed(hive.id);
        }}
      />
    </div>
  );
}

export function GlobalCluster() {
  const balance = useStatusStore((s) => s.honeyBalance);
  const user = useSessionStore((s) => s.user);
  const openSettings = useSettingsStore((s) => s.openSettings);
  const togglePalette = usePaletteStore((s) => s.toggle);
  const shown = formatBalance(balance);
  const buttonClass = "flex h-7 items-center gap-1 rounded-md px-2 text-xs text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100";
  return (
    <div role="toolbar" aria-label="Global" className="hive-tab-right-cluster flex shrink-0 items-center gap-1">
      <Tip label={`Command palette (${platformShortcut("Mod+K")})`}>
        <button type="button" aria-label="Open command palette" className={buttonClass} onClick={togglePalette}>
          {/* The ⌘ sign names a key only a Mac keyboard has. */}
          {detectMac() ? <Command className="h-3.5 w-3.5" /> : <Keyboard className="h-3.5 w-3.5" />}
        </button>
      </Tip>
      <Tip label={`Settings (${platformShortcut("Mod+,")})`}>
        <button type="button" aria-label="Open settings" className={buttonClass} onClick={() => openSettings()}>
          <Settings className="h-3.5 w-3.5" />
        </button>
      </Tip>
      <Tip label={`Zidoz balance: ${shown}`}>
        <button
          type="button"
          aria-label={`Zidoz balance ${shown} — open wallet`}
          className={cn(buttonClass, "tabular-nums text-amber-300")}
          onClick={() => openSettings("honey")}
          data-testid="titlebar-honey"
        >
          <Hexagon className="h-3.5 w-3.5" />
          {shown}
        </button>
      </Tip>
      <Tip label={user?.email ?? "Account"}>
        <button
          type="button"
          aria-label={user?.email ? `Account — ${user.email}` : "Account — open settings"}
          className="ml-1 flex h-6 w-6 items-center justify-center rounded-full bg-emerald-700 text-[11px] font-semibold text-white"
          onClick={() => openSettings("account")}
        >
          {avatarLetter(user)}
        </button>
      </Tip>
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
