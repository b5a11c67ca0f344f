// The attachment commands of a task: size check, Base64 in chunks (one spread of a large
// array overflows the call stack), answers checked, failures logged and passed on.
import { invoke, isDesktop } from "../contracts/bridge";
import { readList } from "../contracts/listReading";
import { TaskAttachmentSchema, UploadTaskAttachmentInputSchema, type TaskAttachment } from "../contracts/tasks";
import { checkInput } from "./checkedInput";

// The record is kept once, in the contracts module; named here too for this area's callers.
export { TaskAttachmentSchema, type TaskAttachment };

export const ATTACHMENT_LIMIT_BYTES = 26_214_400;
const CHUNK = 32 * 1024;

export interface AttachmentFile {
  name: string;
  type: string;
  size: number;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += CHUNK) binary += String.fromCharCode(...bytes.subarray(i, i + CHUNK));
  return btoa(binary);
}

/** "1023 B", "1.5 KB", "3.0 MB". */
export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

// The arguments are built inside the try, so an input refused before sending is logged
// and passed on exactly like a failed command.
async function run<T>(command: string, args: () => Record<string, unknown>, read: (value: unknown) => T): Promise<T> {
  try {
    return read(await invoke(command, args()));
  } catch (error) {
    console.error(`[task-attachments] ${command} failed`, error);
    throw error;
  }
}

export const attachmentsApi = {
  async list(taskId: string): Promise<TaskAttachment[]> {
    if (!isDesktop()) return [];
    const read = (value: unknown) => readList(TaskAttachmentSchema, value, { area: "task-attachments", command: "task_attachments_list" });
    return run("task_attachments_list", () => ({ taskId }), read);
  },
  async upload(taskId: string, file: AttachmentFile): Promise<TaskAttachment | null> {
    if (file.size > ATTACHMENT_LIMIT_BYTES) throw new Error("File exceeds the 25 MB attachment limit.");
    if (!isDesktop()) return null;
    const data_base64 = bytesToBase64(new Uint8Array(await file.arrayBuffer()));
    const upload = { task_id: taskId, filename: file.name, mime_type: file.type || "application/octet-stream", data_base64 };
    const args = () => ({ input: checkInput("task_attachments_upload", "Attachment", UploadTaskAttachmentInputSchema, upload) });
    return run("task_attachments_upload", args, (v) => TaskAttachmentSchema.parse(v));
  },
  async remove(id: string): Promise<null> {
    if (!isDesktop()) return null;
    return run("task_attachments_delete", () => ({ id }), () => null);
  },
  async open(id: string): Promise<null> {
    if (!isDesktop()) return null;
    return run("task_attachments_open", () => ({ id }), () => null);
  },
};
