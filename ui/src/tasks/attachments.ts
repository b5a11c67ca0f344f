// Attachments of a task: size check, Base64 in chunks (a single spread of a large array
// overflows the call stack), and the list of stored ones.
import { invoke } from "../contracts/bridge";
import { z } from "../contracts/zodSetup";

export const ATTACHMENT_LIMIT_BYTES = 26_214_400;
const CHUNK = 32 * 1024;

export const TaskAttachmentSchema = z.object({
  id: z.string(),
  task_id: z.string(),
  filename: z.string(),
  mime_type: z.string(),
  size_bytes: z.int(),
  local_path: z.string().nullable(),
  minio_key: z.string().nullable(),
  uploaded_at: z.int(),
});
export type TaskAttachment = z.infer<typeof TaskAttachmentSchema>;

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += CHUNK) binary += String.fromCharCode(...bytes.subarray(i, i + CHUNK));
  return btoa(binary);
}

export async function uploadAttachment(taskId: string, file: { name: string; type: string; size: number; arrayBuffer(): Promise<ArrayBuffer> }): Promise<TaskAttachment> {
  if (file.size > ATTACHMENT_LIMIT_BYTES) throw new Error("File exceeds the 25 MB attachment limit.");
  const data_base64 = bytesToBase64(new Uint8Array(await file.arrayBuffer()));
  const answer = await invoke("task_attachments_upload", {
    input: { task_id: taskId, filename: file.name, mime_type: file.type || "application/octet-stream", data_base64 },
  });
  return TaskAttachmentSchema.parse(answer);
}

export async function listAttachments(taskId: string): Promise<TaskAttachment[]> {
  const answer = await invoke("task_attachments_list", { taskId });
  if (!Array.isArray(answer)) return [];
  return answer.flatMap((a) => {
    const parsed = TaskAttachmentSchema.safeParse(a);
    return parsed.success ? [parsed.data] : [];
  });
}

export async function deleteAttachment(id: string): Promise<void> {
  await invoke("task_attachments_delete", { id });
}
