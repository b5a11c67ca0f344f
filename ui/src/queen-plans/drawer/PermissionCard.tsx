// The planner's first waiting request to use a tool: allow or deny, once or for good. The
// request leaves the queue as soon as the user decides, so a failed answer is kept by
// request id and shown on that request's line in the feed.
import { useState } from "react";
import { create } from "zustand";
import { QueenApiError, queenApi } from "../queenApi";
import { CardFrame, ErrorLine, smallButton } from "../planUi";
import { useActivityFeed } from "../stores/activityFeed";
import { AUTO_DENIED_TEXT, usePermissionQueue, type PermissionRequest } from "../stores/permissionQueue";

export { AUTO_DENIED_TEXT };

export function permissionFailureText(error: unknown): string {
  if (error instanceof QueenApiError && error.status === 409) return AUTO_DENIED_TEXT;
  const message = error instanceof Error ? error.message : "";
  return message !== "" ? `Could not send your permission decision: ${message}` : "Could not send your permission decision";
}

export const usePermissionErrors = create<{ byRequest: Record<string, string> }>()(() => ({ byRequest: {} }));

export async function answerPermission(hiveId: string, request: PermissionRequest, decision: "allow" | "deny", remember: boolean): Promise<void> {
  usePermissionQueue.getState().removeById(request.request_id);
  try {
    await queenApi.respondToPermission(request.request_id, decision, remember);
    useActivityFeed.getState().answered(hiveId, { to: "permission", requestId: request.request_id, decision });
  } catch (failure) {
    usePermissionErrors.setState((s) => ({ byRequest: { ...s.byRequest, [request.request_id]: permissionFailureText(failure) } }));
  }
}

export function PermissionCard({ hiveId, title, request }: { hiveId: string; title: string; request: PermissionRequest }) {
  const [remember, setRemember] = useState(false);
  return (
    <CardFrame label="Permission request" title={title}>
      <p className="text-xs text-neutral-400">
        Tool: <span className="font-mono text-neutral-200">{request.tool_id}</span>
      </p>
      {request.args !== undefined && request.args !== null && (
        <pre className="mt-2 max-h-40 overflow-auto rounded bg-neutral-900 p-2 text-[11px] text-neutral-300">{JSON.stringify(request.args, null, 2)}</pre>
      )}
      <label className="mt-2 flex items-center gap-2 text-xs">
        <input type="checkbox" checked={remember} onChange={(e) => setRemember(e.target.checked)} />
        Remember this choice
      </label>
      <div className="mt-2 flex justify-end gap-2">
        <button type="button" className={smallButton.secondary} onClick={() => void answerPermission(hiveId, request, "deny", remember)}>
          Deny
        </button>
        <button type="button" className={smallButton.primary} onClick={() => void answerPermission(hiveId, request, "allow", remember)}>
          Allow
        </button>
      </div>
    </CardFrame>
  );
}

/** A failed answer to the request, under its line in the feed. */
export function PermissionError({ requestId }: { requestId: string }) {
  const error = usePermissionErrors((s) => s.byRequest[requestId] ?? null);
  return <ErrorLine error={error} />;
}
