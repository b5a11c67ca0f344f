// Uploading a finished task's diff and manifest through the links the service presigns.
// The links are the service's choice, so they are held to https (plain http only to this
// machine, for a local service): a diff holds source code.
import { QueenApiError, queenApi } from "./queenApi";

export function isAllowedUploadUrl(text: string): boolean {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return false;
  }
  if (url.protocol === "https:") return true;
  return url.protocol === "http:" && ["127.0.0.1", "localhost", "[::1]"].includes(url.hostname);
}

async function put(url: string, body: string, contentType: string): Promise<void> {
  if (!isAllowedUploadUrl(url)) throw new Error(`refusing to upload to ${new URL(url).protocol} address`);
  // No session token and no cookies: the link itself is the permission.
  const response = await fetch(url, { method: "PUT", body, headers: { "Content-Type": contentType }, credentials: "omit" });
  if (!response.ok) throw new QueenApiError(response.status, null, `artifact upload failed (${response.status})`);
}

/** The diff's and manifest's download links, or null when any step failed. */
export async function uploadTaskArtifacts(
  hiveId: string,
  taskId: string,
  unifiedDiff: string,
  snapshotJson: string,
): Promise<{ diff_url: string; snapshot_url: string } | null> {
  try {
    const links = await queenApi.presignArtifacts(hiveId, taskId);
    await Promise.all([put(links.diff_put_url, unifiedDiff, "text/x-diff"), put(links.snapshot_put_url, snapshotJson, "application/json")]);
    return { diff_url: links.diff_get_url, snapshot_url: links.snapshot_get_url };
  } catch (error) {
    console.warn("[drone-artifacts] upload failed; degrading to no artifacts", error);
    return null;
  }
}
