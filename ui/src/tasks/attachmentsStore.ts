// The attachments of each task shown in the drawer, in the order they arrived.
import { create } from "zustand";
import { attachmentsApi, type AttachmentFile, type TaskAttachment } from "./attachmentsApi";
import { errorText } from "../contracts/errorText";

export interface TaskAttachmentsState {
  byTask: Record<string, TaskAttachment[]>;
  loadedFor: Record<string, true>;
  loadingError: string | null;
  loadFor(taskId: string): Promise<void>;
  upload(taskId: string, file: AttachmentFile): Promise<TaskAttachment | null>;
  remove(taskId: string, attachmentId: string): Promise<void>;
  open(attachmentId: string): Promise<void>;
}

export const useTaskAttachmentsStore = create<TaskAttachmentsState>()((set, get) => ({
  byTask: {},
  loadedFor: {},
  loadingError: null,

  async loadFor(taskId) {
    try {
      const list = await attachmentsApi.list(taskId);
      set((s) => ({ byTask: { ...s.byTask, [taskId]: list }, loadedFor: { ...s.loadedFor, [taskId]: true }, loadingError: null }));
    } catch (failure) {
      set({ loadingError: errorText(failure) });
    }
  },

  async upload(taskId, file) {
    const stored = await attachmentsApi.upload(taskId, file);
    if (stored) set((s) => ({ byTask: { ...s.byTask, [taskId]: [...(s.byTask[taskId] ?? []), stored] } }));
    return stored;
  },

  async remove(taskId, attachmentId) {
    const before = get().byTask[taskId] ?? [];
    const index = before.findIndex((a) => a.id === attachmentId);
    if (index < 0) return;
    const removed = before[index]!;
    set((s) => ({ byTask: { ...s.byTask, [taskId]: (s.byTask[taskId] ?? []).filter((a) => a.id !== attachmentId) } }));
    try {
      await attachmentsApi.remove(attachmentId);
    } catch (failure) {
      // Put the row back where it was; an upload that finished meanwhile stays in the list.
      set((s) => {
        const list = [...(s.byTask[taskId] ?? [])];
        if (!list.some((a) => a.id === attachmentId)) list.splice(Math.min(index, list.length), 0, removed);
        return { byTask: { ...s.byTask, [taskId]: list } };
      });
      throw failure;
    }
  },

  async open(attachmentId) {
    // A file the system cannot open is not the drawer's to report; the log line says why.
    await attachmentsApi.open(attachmentId).catch(() => undefined);
  },
}));
