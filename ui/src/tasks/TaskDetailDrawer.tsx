// The task detail drawer: title, status, priority, description, checklist and attachments.
import { Paperclip, Trash2, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { buttonClass, inputClass } from "../shell/Dialog";
import { shellToast } from "../shell/toast/toastSink";
import { parseChecklist, toggleChecklistItem } from "./checklist";
import { deleteAttachment, listAttachments, uploadAttachment, type TaskAttachment } from "./attachments";
import { TASK_PRIORITIES, TASK_STATUSES, type TaskPriority, type TaskStatus } from "./schemas";
import { COLUMNS, PRIORITY_INFO, failureText } from "./taskTexts";
import { useTaskDetailStore } from "./taskDetailStore";
import { useTasksStore } from "./tasksStore";

export const DESCRIPTION_COMMIT_MS = 500;

export function TaskDetailDrawer() {
  const { taskId, width, close, resize } = useTaskDetailStore();
  const task = useTasksStore((s) => s.tasks.find((t) => t.id === taskId) ?? null);
  const update = useTasksStore((s) => s.update);
  const [title, setTitle] = useState("");
  const [description, setDescription] = useState("");
  const [saveState, setSaveState] = useState<"idle" | "saving" | "saved" | "error">("idle");
  const [attachments, setAttachments] = useState<TaskAttachment[]>([]);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    setTitle(task?.title ?? "");
    setDescription(task?.description ?? "");
    setSaveState("idle");
    if (task) listAttachments(task.id).then(setAttachments, () => setAttachments([]));
    else setAttachments([]);
    // Only a different task resets the fields; our own saves must not overwrite typing.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [task?.id]);

  if (!task) return null;

  const checklist = parseChecklist(description);
  const doneCount = checklist.filter((i) => i.done).length;
  const save = async (input: Parameters<typeof update>[0]) => {
    setSaveState("saving");
    try {
      await update(input);
      setSaveState("saved");
    } catch (failure) {
      setSaveState("error");
      shellToast({ title: "Tasks", description: failureText(failure), variant: "error" });
    }
  };
  const commitTitle = () => {
    const t = title.trim();
    if (t === "" || t.length > 200) return setTitle(task.title);
    if (t !== task.title) void save({ id: task.id, title: t });
  };
  const onDescription = (value: string) => {
    setDescription(value);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => void save({ id: task.id, description: value }), DESCRIPTION_COMMIT_MS);
  };
  const onFiles = async (files: FileList | null) => {
    for (const file of Array.from(files ?? [])) {
      try {
        const stored = await uploadAttachment(task.id, file);
        setAttachments((list) => [...list, stored]);
      } catch (failure) {
        shellToast({ title: "Attachment", description: failureText(failure), variant: "error" });
      }
    }
    if (fileInput.current) fileInput.current.value = "";
  };

  return (
    <aside aria-label="Task details" data-testid="task-detail-drawer" style={{ width }}
      className="fixed inset-y-0 right-0 z-40 flex flex-col gap-3 overflow-auto border-l border-neutral-800 bg-neutral-900 p-4 text-sm text-neutral-200 shadow-2xl">
      <div className="flex items-center gap-2">
        <span className="text-xs text-neutral-500" data-testid="task-save-state">{saveState === "saving" ? "Saving…" : saveState === "saved" ? "Saved" : saveState === "error" ? "Not saved" : ""}</span>
        <button type="button" aria-label="Narrower" className="ml-auto text-neutral-500" onClick={() => resize(-40)}>−</button>
        <button type="button" aria-label="Wider" className="text-neutral-500" onClick={() => resize(40)}>+</button>
        <button type="button" aria-label="Close task details" onClick={close} className="rounded p-1 hover:bg-neutral-800"><X className="h-4 w-4" /></button>
      </div>
      <input aria-label="Title" data-testid="task-detail-title" className={`${inputClass} text-base font-semibold`} maxLength={200} value={title}
        onChange={(e) => setTitle(e.target.value)} onBlur={commitTitle} onKeyDown={(e) => { if (e.key === "Enter") (e.target as HTMLInputElement).blur(); if (e.key === "Escape") setTitle(task.title); }} />
      <div className="flex gap-2">
        <label className="flex flex-1 flex-col gap-1 text-xs">Status
          <select className={inputClass} data-testid="task-detail-status" value={task.status} onChange={(e) => void save({ id: task.id, status: e.target.value as TaskStatus })}>
            {TASK_STATUSES.map((s) => <option key={s} value={s}>{COLUMNS.find((c) => c.status === s)!.title}</option>)}
          </select>
        </label>
        <label className="flex flex-1 flex-col gap-1 text-xs">Priority
          <select className={inputClass} data-testid="task-detail-priority" value={task.priority} onChange={(e) => void save({ id: task.id, priority: e.target.value as TaskPriority })}>
            {TASK_PRIORITIES.map((p) => <option key={p} value={p}>{PRIORITY_INFO[p].label}</option>)}
          </select>
        </label>
      </div>
      <div data-testid="task-checklist">
        <div className="mb-1 flex justify-between text-xs text-neutral-400">
          Checklist
          {checklist.length > 0 && <span aria-label={`${doneCount} of ${checklist.length} complete`}>{`${doneCount}/${checklist.length} complete`}</span>}
        </div>
        {checklist.length === 0 ? (
          <p className="text-xs text-neutral-500">Add `- [ ] item` lines in the description to track subtasks here.</p>
        ) : (
          <ul className="flex flex-col gap-1">
            {checklist.map((item) => (
              <li key={item.line} style={{ paddingLeft: item.indent.length * 8 }}>
                <label className="flex items-center gap-2">
                  <input type="checkbox" checked={item.done} aria-label={`${item.done ? "Uncheck" : "Check"}: ${item.text}`}
                    onChange={() => {
                      const next = toggleChecklistItem(description, item);
                      setDescription(next);
                      if (timer.current) clearTimeout(timer.current);
                      void save({ id: task.id, description: next });
                    }} />
                  <span className={item.done ? "text-neutral-500 line-through" : ""}>{item.text}</span>
                </label>
              </li>
            ))}
          </ul>
        )}
      </div>
      <label className="flex flex-col gap-1 text-xs">Description
        <textarea aria-label="Description" data-testid="task-detail-description" className={`${inputClass} min-h-32 font-mono`} value={description} onChange={(e) => onDescription(e.target.value)} />
      </label>
      <div>
        <div className="mb-1 flex items-center justify-between text-xs text-neutral-400">
          Attachments
          <button type="button" className={`${buttonClass.secondary} flex items-center gap-1 text-xs`} onClick={() => fileInput.current?.click()}>
            <Paperclip className="h-3 w-3" /> Attach
          </button>
          <input ref={fileInput} type="file" multiple hidden data-testid="task-attachment-input" onChange={(e) => void onFiles(e.target.files)} />
        </div>
        <ul aria-label="Attachments" className="flex flex-col gap-1">
          {attachments.map((a) => (
            <li key={a.id} className="flex items-center gap-2 text-xs text-neutral-300">
              <span className="truncate" title={a.filename}>{a.filename}</span>
              <span className="text-neutral-500">({a.size_bytes} B)</span>
              <button type="button" aria-label={`Delete ${a.filename}`} className="ml-auto text-neutral-500 hover:text-red-400" onClick={async () => {
                try {
                  await deleteAttachment(a.id);
                  setAttachments((list) => list.filter((x) => x.id !== a.id));
                } catch (failure) {
                  shellToast({ title: "Attachment", description: failureText(failure), variant: "error" });
                }
              }}><Trash2 className="h-3 w-3" /></button>
            </li>
          ))}
        </ul>
      </div>
    </aside>
  );
}
