// The task detail drawer: a non-modal panel at the right edge with the task's title,
// "Start working", checklist, description, attachments and the comments placeholder.
// The link picker rides along here because this component is always mounted.
import { Play, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { buttonClass, inputClass } from "../shell/Dialog";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { detectMac } from "../shell/keybindings/chords";
import { shellToast } from "../shell/toast/toastSink";
import { toggleChecklistItem } from "./checklist";
import { DescriptionEditor } from "./DescriptionEditor";
import { AttachmentsSection, ChecklistSection, CommentsPlaceholder } from "./DrawerSections";
import { LinkTaskPicker } from "./LinkTaskPicker";
import { TITLE_MAX, type Task, type UpdateTaskInput } from "./schemas";
import { localStartAction, startButtonLabel, startWorking } from "./startWorking";
import { DRAWER_WIDTH, useTaskDetailStore, type SaveState } from "./taskDetailStore";
import { errorText } from "../contracts/errorText";
import { useTasksStore } from "./tasksStore";

export const DESCRIPTION_COMMIT_MS = 500;
const SLIDE = { duration: 280, easing: "cubic-bezier(0.05, 0.7, 0.1, 1)" };

/** Sends one change of the open task and keeps the footer's save state. */
export async function commitTaskChange(input: UpdateTaskInput): Promise<void> {
  const detail = useTaskDetailStore.getState();
  detail.setSaveState("saving");
  try {
    await useTasksStore.getState().update(input);
    useTaskDetailStore.getState().setSaveState("saved");
  } catch (failure) {
    const text = errorText(failure);
    useTaskDetailStore.getState().setSaveState("error", text);
    shellToast({ title: "Save failed", description: text, variant: "error" });
  }
}

export function saveStateText(state: SaveState, error: string | null): string {
  switch (state) {
    case "saving":
      return "Saving…";
    case "saved":
      return "Saved";
    case "error":
      return error ? error : "Save failed — retry";
    default:
      return "";
  }
}

/** Keys typed into a field stay there: the drawer's own keys only act from elsewhere. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return (
    target instanceof HTMLInputElement ||
    target instanceof HTMLTextAreaElement ||
    target.isContentEditable ||
    target.closest("[data-task-editor]") !== null
  );
}

function TitleEditor({ task }: { task: Task }) {
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(task.title);
  const field = useRef<HTMLInputElement>(null);
  // Enter commits and then the field's blur would commit again.
  const ended = useRef(false);

  useEffect(() => {
    if (!editing) return;
    field.current?.focus();
    field.current?.select();
  }, [editing]);

  const finish = (commit: boolean) => {
    if (ended.current) return;
    ended.current = true;
    setEditing(false);
    const next = draft.trim();
    if (commit && next !== "" && next !== task.title) void commitTaskChange({ id: task.id, title: next });
  };

  if (!editing) {
    return (
      <button
        type="button"
        data-testid="task-detail-title-button"
        className="min-w-0 flex-1 truncate rounded px-1 text-left text-base font-semibold text-neutral-100 hover:bg-neutral-800"
        title={task.title}
        onClick={() => {
          ended.current = false;
          setDraft(task.title);
          setEditing(true);
        }}
      >
        {task.title === "" ? "Untitled task" : task.title}
      </button>
    );
  }
  return (
    <input
      ref={field}
      aria-label="Task title"
      data-testid="task-detail-title"
      maxLength={TITLE_MAX}
      className={`${inputClass} min-w-0 flex-1 py-1 text-base font-semibold`}
      value={draft}
      onChange={(e) => setDraft(e.target.value)}
      onBlur={() => finish(true)}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          finish(true);
        } else if (e.key === "Escape") {
          e.preventDefault();
          e.stopPropagation();
          finish(false);
        }
      }}
    />
  );
}

function StartWorkingButton({ task }: { task: Task }) {
  const hives = useOpenHivesStore((s) => s.hives);
  const [busy, setBusy] = useState(false);
  const label = startButtonLabel(localStartAction(task, hives), hives);
  return (
    <button
      type="button"
      data-testid="task-start-working"
      disabled={busy}
      className={`${buttonClass.primary} flex shrink-0 items-center gap-1 px-2 py-1 text-xs`}
      onClick={() => {
        setBusy(true);
        startWorking(task)
          .catch((error) => console.error("[tasks] start working failed", error))
          .finally(() => setBusy(false));
      }}
    >
      <Play className="h-3 w-3" />
      <span className="max-w-48 truncate">{label}</span>
    </button>
  );
}

/** Everything that belongs to one task; made anew when the drawer shows another task. */
function DrawerBody({ task }: { task: Task }) {
  const [description, setDescription] = useState(task.description);
  const committed = useRef(task.description);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const isMac = useRef(detectMac()).current;

  const commitDescription = (text: string) => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    if (text === committed.current) return;
    committed.current = text;
    void commitTaskChange({ id: task.id, description: text });
  };
  const latest = useRef(description);
  latest.current = description;
  // Text typed just before the drawer went away is still saved.
  useEffect(
    () => () => {
      if (timer.current) commitDescription(latest.current);
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  const onChange = (text: string) => {
    setDescription(text);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => commitDescription(text), DESCRIPTION_COMMIT_MS);
  };

  return (
    <div className="flex min-h-0 flex-1 flex-col gap-5 overflow-y-auto px-4 py-4">
      <ChecklistSection
        description={description}
        onToggle={(item) => {
          const next = toggleChecklistItem(description, item);
          setDescription(next);
          commitDescription(next);
        }}
      />
      <section aria-label="Description" className="flex flex-col gap-1">
        <div className="text-xs font-semibold uppercase tracking-wide text-neutral-400">Description</div>
        <DescriptionEditor value={description} isMac={isMac} onChange={onChange} onBlur={() => commitDescription(latest.current)} />
      </section>
      <AttachmentsSection taskId={task.id} />
      <CommentsPlaceholder />
    </div>
  );
}

function DrawerPanel({ task }: { task: Task }) {
  const { width, saveState, saveError, close, resize } = useTaskDetailStore(
    useShallow((s) => ({ width: s.width, saveState: s.saveState, saveError: s.saveError, close: s.close, resize: s.resize })),
  );
  const panel = useRef<HTMLElement>(null);
  // The element that had the focus when the drawer opened gets it back when it closes.
  const [returnFocus] = useState(() => (document.activeElement instanceof HTMLElement ? document.activeElement : null));

  useEffect(() => {
    panel.current?.animate?.([{ transform: "translateX(100%)" }, { transform: "translateX(0)" }], SLIDE);
    return () => {
      if (returnFocus && returnFocus !== document.body && document.contains(returnFocus)) returnFocus.focus();
    };
  }, [returnFocus]);

  useEffect(() => {
    const isMac = detectMac();
    const onKey = (e: KeyboardEvent) => {
      const mod = isMac ? e.metaKey : e.ctrlKey;
      if (!mod || e.altKey || e.shiftKey) return;
      // Mod+Arrow moves by words while typing; Mod+Escape means nothing to a text field and
      // closes the drawer from anywhere, after the field being typed in has kept its text.
      if (e.key === "Escape") {
        const typing = document.activeElement;
        if (typing instanceof HTMLElement && panel.current?.contains(typing)) typing.blur();
        close();
      } else if (isTypingTarget(e.target)) return;
      else if (e.key === "ArrowLeft") resize(-DRAWER_WIDTH.step);
      else if (e.key === "ArrowRight") resize(DRAWER_WIDTH.step);
      else return;
      e.preventDefault();
      e.stopPropagation();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [close, resize]);

  return (
    <aside
      ref={panel}
      role="dialog"
      aria-modal="false"
      aria-label="Task detail"
      data-testid="task-detail-drawer"
      data-task-id={task.id}
      style={{ width }}
      className="fixed bottom-7 right-0 top-10 z-40 flex flex-col border-l border-neutral-800 bg-neutral-900 text-sm text-neutral-200 shadow-2xl"
    >
      <header className="flex items-center gap-2 border-b border-neutral-800 px-3 py-2">
        <TitleEditor key={task.id} task={task} />
        <StartWorkingButton task={task} />
        <button type="button" aria-label="Close task detail" onClick={close} className="rounded p-1 text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100">
          <X className="h-4 w-4" />
        </button>
      </header>
      <DrawerBody key={task.id} task={task} />
      <footer aria-live="polite" data-testid="task-save-state" className={`h-7 shrink-0 border-t border-neutral-800 px-3 py-1 text-xs ${saveState === "error" ? "text-red-400" : "text-neutral-500"}`}>
        {saveStateText(saveState, saveError)}
      </footer>
    </aside>
  );
}

export function TaskDetailDrawer() {
  const openTaskId = useTaskDetailStore((s) => s.openTaskId);
  const task = useTasksStore((s) => (openTaskId === null ? null : (s.tasks.find((t) => t.id === openTaskId) ?? null)));
  return (
    <>
      {task && <DrawerPanel task={task} />}
      <LinkTaskPicker />
    </>
  );
}
