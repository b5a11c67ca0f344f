// Sending the user's request to the planner: register the hive, describe its repository,
// create the plan, then follow the plan's events. Failures come back classified for the
// drawer to explain.
import { HiveApiError, registerHive } from "../account-billing/billingApi";
import type { GitContext } from "../contracts/planner";
import { fsClient } from "../editor-files/fsApi";
import { gitApi } from "../git-search/scm/gitApi";
import { currentHive, useOpenHivesStore } from "../shell/hives/openHivesStore";
import { openPlanStream } from "./hiveSockets";
import { QueenApiError, queenApi } from "./queenApi";
import { usePlanStore } from "./stores/planStore";

export type SubmitError =
  | { kind: "no-hive" }
  | { kind: "unauthorized" }
  | { kind: "rate-limited" }
  | { kind: "unavailable"; status: number }
  | { kind: "server"; status: number; message: string }
  | { kind: "network"; message: string };

export type SubmitResult = { ok: true } | { ok: false; error: SubmitError };

export function classifySubmitError(error: unknown): SubmitError {
  const status = error instanceof QueenApiError || error instanceof HiveApiError ? error.status : undefined;
  if (status === undefined) return { kind: "network", message: error instanceof Error ? error.message : String(error) };
  if (status === 401 || status === 403) return { kind: "unauthorized" };
  if (status === 429) return { kind: "rate-limited" };
  if (status === 404 || status >= 502) return { kind: "unavailable", status };
  return { kind: "server", status, message: (error as Error).message || `error ${status}` };
}

/**
 * The repository at hive `hiveId`'s folder `path`: its branch, head, recent commits and
 * changes; null when any piece is missing.
 */
export async function gitContextOf(hiveId: string, path: string): Promise<GitContext | null> {
  try {
    if (path === "") return null;
    // Git answers only for folders registered as a hive's root, and a request can be sent
    // after a restart before any pane of the hive has registered its folder.
    await fsClient.registerHiveRoot(hiveId, path);
    if ((await gitApi.isRepo(path)) !== true) return null;
    const [branch, commits, status] = await Promise.all([gitApi.currentBranch(path), gitApi.log(path, { limit: 10 }), gitApi.status(path)]);
    if (typeof branch !== "string" || branch === "" || commits.length === 0) return null;
    const paths = [...status.changes, ...status.staged, ...status.untracked].map((e) => e.path).filter((p) => p !== "");
    return {
      branch,
      head_sha: commits[0]!.oid,
      recent_commits: commits.map((c) => c.summary.slice(0, 500)).filter((s) => s !== ""),
      changed_files: paths.slice(0, 200),
    };
  } catch {
    return null;
  }
}

export async function submitSpec(spec: string): Promise<SubmitResult> {
  const hive = currentHive(useOpenHivesStore.getState());
  if (!hive) return { ok: false, error: { kind: "no-hive" } };
  try {
    await registerHive({ id: hive.id, name: hive.name, path: hive.path ?? "", color: hive.color });
    const gitContext = await gitContextOf(hive.id, hive.path ?? "");
    const planId = await queenApi.createPlan({
      hive_id: hive.id,
      spec_md: spec.trim(),
      ...(gitContext ? { git_context: gitContext } : {}),
    });
    usePlanStore.getState().start(hive.id, planId);
    openPlanStream(hive.id, planId);
    return { ok: true };
  } catch (failure) {
    const error = classifySubmitError(failure);
    console.warn(`[queen-input] submit failed: kind=${error.kind}${"status" in error ? ` status=${error.status}` : ""}`);
    return { ok: false, error };
  }
}
