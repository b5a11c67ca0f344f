// The drawer's sections below its header: checklist, attachments and the comments placeholder.
import { Paperclip, Trash2 } from "lucide-react";
import { useEffect, useRef, useState, type DragEvent } from "react";
import { buttonClass } from "../shell/Dialog";
import { shellToast } from "../shell/toast/toastSink";
import { ATTACHMENT_LIMIT_BYTES, formatSize, type AttachmentFile } from "./attachmentsApi";
import { useTaskAttachmentsStore } from "./attachmentsStore";
import { parseChecklist, type ChecklistItem } from "./checklist";
import { errorText } from "../contracts/errorText";

const EMPTY: never[] = [];

export function ChecklistSection({ description, onToggle }: { description: string; onToggle(item: ChecklistItem): void }) {
  const items = parseChecklist(description);
  const done = items.filter((i) => i.done).length;
  return (
    <section aria-label="Checklist" data-testid="task-checklist" className="flex flex-col gap-1">
      <div className="flex justify-between text-xs font-semibold uppercase tracking-wide text-neutral-400">
        Checklist
        {items.length > 0 && (
          <span aria-label={`${done} of ${items.length} complete`} className="normal-case tracking-normal">{`${done}/${items.length} complete`}</span>
        )}
      </div>
      {items.length === 0 ? (
        <p className="text-xs text-neutral-500">Add `- [ ] item` lines in the description to track subtasks here.</p>
      ) : (
        <ul className="flex flex-col gap-1">
          {items.map((item) => (
            <li key={item.line} style={{ paddingLeft: item.indent.replace(/\t/g, "  ").length * 6 }}>
              <label className="flex items-center gap-2">
                <input type="checkbox" checked={item.done} aria-label={`${item.done ? "Uncheck" : "Check"}: ${item.text}`} onChange={() => onToggle(item)} />
                <span className={item.done ? "text-neutral-500 line-through" : ""}>{item.text}</span>
              </label>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

/** Uploads one after another; a file over the limit is skipped before anything is sent. */
export async function uploadFiles(taskId: string, files: readonly AttachmentFile[]): Promise<void> {
  for (const file of files) {
    if (file.size > ATTACHMENT_LIMIT_BYTES) {
      shellToast({ title: "Attachment too large", description: `${file.name} exceeds 25 MB and was skipped.`, variant: "error" });
      continue;
    }
    try {
      await useTaskAttachmentsStore.getState().upload(taskId, file);
    } catch (failure) {
      shellToast({ title: "Upload failed", description: errorText(failure), variant: "error" });
    }
  }
}

export function AttachmentsSection({ taskId }: { taskId: string }) {
  const list = useTaskAttachmentsStore((s) => s.byTask[taskId] ?? EMPTY);
  const loaded = useTaskAttachmentsStore((s) => s.loadedFor[taskId] === true);
  const [dragOver, setDragOver] = useState(false);
  const depth = useRef(0);
  const fileInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!loaded) void useTaskAttachmentsStore.getState().loadFor(taskId);
  }, [loaded, taskId]);

  const carriesFiles = (e: DragEvent) => Array.from(e.dataTransfer?.types ?? []).includes("Files");
  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    depth.current = 0;
    setDragOver(false);
    void uploadFiles(taskId, Array.from(e.dataTransfer.files));
  };
  const remove = (id: string) =>
    useTaskAttachmentsStore
      .getState()
      .remove(taskId, id)
      .catch((failure) => shellToast({ title: "Delete failed", description: errorText(failure), variant: "error" }));

  return (
    <section aria-label="Attachments section" className="flex flex-col gap-2">
      <div className="flex items-center gap-2 text-xs font-semibold uppercase tracking-wide text-neutral-400">
        Attachments
        <span className="font-normal normal-case tracking-normal text-neutral-500">Drag &amp; drop · max 25 MB</span>
        <button type="button" className={`${buttonClass.secondary} ml-auto flex items-center gap-1 px-2 py-0.5 text-xs normal-case`} onClick={() => fileInput.current?.click()}>
          <Paperclip className="h-3 w-3" /> Attach
        </button>
        <input
          ref={fileInput}
          type="file"
          multiple
          hidden
          data-testid="task-attachment-input"
          onChange={(e) => {
            const files = Array.from(e.target.files ?? []);
            e.target.value = "";
            void uploadFiles(taskId, files);
          }}
        />
      </div>
      <div
        role="region"
        aria-label="Drop files here to attach"
        data-testid="task-attachment-dropzone"
        data-drag-over={dragOver ? "true" : undefined}
        onDragEnter={(e) => {
          if (!carriesFiles(e)) return;
          depth.current += 1;
          setDragOver(true);
        }}
        onDragOver={(e) => {
          if (carriesFiles(e)) e.preventDefault();
        }}
        onDragLeave={() => {
          depth.current = Math.max(0, depth.current - 1);
          if (depth.current === 0) setDragOver(false);
        }}
        onDrop={onDrop}
        className={`rounded-md border border-dashed p-2 ${dragOver ? "border-emerald-400 bg-emerald-500/10" : "border-neutral-700"}`}
      >
        {list.length === 0 ? (
          <p className="py-3 text-center text-xs text-neutral-500">Drop a file here to attach it to the task.</p>
        ) : (
          <ul aria-label="Attachments" className="flex flex-col gap-1">
            {list.map((a) => (
              <li key={a.id} className="flex items-center gap-2 rounded px-1 text-xs text-neutral-300 hover:bg-neutral-800">
                <button type="button" className="flex min-w-0 flex-1 items-center gap-2 text-left" onClick={() => void useTaskAttachmentsStore.getState().open(a.id)}>
                  <span className="truncate" title={a.filename}>{a.filename}</span>
                  <span className="shrink-0 text-neutral-500">{formatSize(a.size_bytes)}</span>
                </button>
                <button type="button" aria-label={`Delete ${a.filename}`} className="text-neutral-500 hover:text-red-400" onClick={() => void remove(a.id)}>
                  <Trash2 className="h-3 w-3" />
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
    </section>
  );
}

export function CommentsPlaceholder() {
  return (
    <section aria-label="Reports & comments" className="flex flex-col gap-2">
      <div className="flex items-center gap-2 text-xs font-semibold uppercase tracking-wide text-neutral-400">
        Reports &amp; comments
        <span className="rounded-full bg-neutral-800 px-2 py-0.5 text-[10px] normal-case tracking-normal text-neutral-300">Sprint 9</span>
      </div>
      <p className="text-xs text-neutral-500">Drone reports and comments will appear here in sprint 9.</p>
      <div className="flex gap-2">
        <textarea disabled aria-label="Comment" placeholder="Comments arrive in sprint 9 — this composer is disabled." className="min-h-12 flex-1 resize-none rounded-md border border-neutral-800 bg-neutral-950 px-2 py-1 text-xs text-neutral-500" />
        <button type="button" disabled className={`${buttonClass.secondary} self-end text-xs`}>Send</button>
      </div>
    </section>
  );
}
