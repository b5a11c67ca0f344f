// What a hunk's buttons do: which of them a diff offers, and the patch each one applies.
import type { GitDiffFile } from "../../../contracts/git";
import { gitApi } from "../gitApi";
import type { DiffParams } from "./diffTypes";
import { buildHunkPatch } from "./hunkPatch";

export type HunkAction = "stage" | "unstage" | "discard";

export const HUNK_ACTION_LABELS: Record<HunkAction, string> = {
  stage: "Stage Hunk",
  unstage: "Unstage Hunk",
  discard: "Discard Hunk",
};

export const DISCARD_HUNK_QUESTION = "Discard this hunk? The workdir change for these lines will be lost.";

/**
 * The actions a diff's hunks offer. A hunk's patch only applies where its "before" side
 * is: what the index holds over HEAD can be unstaged; what the work folder holds over the
 * index (or over HEAD) can be staged or thrown away. A diff between two commits changes
 * nothing.
 */
export function hunkActionsOf(p: Pick<DiffParams, "from" | "to" | "commitA" | "commitB">): HunkAction[] {
  if (p.commitA && p.commitB) return [];
  if (p.from === "head" && p.to === "index") return ["unstage"];
  if (p.to === "workdir") return ["stage", "discard"];
  return [];
}

const PATCH_OPTIONS: Record<HunkAction, { cached: boolean; reverse: boolean }> = {
  stage: { cached: true, reverse: false },
  unstage: { cached: true, reverse: true },
  discard: { cached: false, reverse: true },
};

/** Applies `action` to the hunk at `hunkIndex` of `file`; rejects with the backend's failure. */
export async function applyHunkAction(root: string, file: GitDiffFile, hunkIndex: number, action: HunkAction): Promise<void> {
  const hunk = file.hunks[hunkIndex];
  if (!hunk) throw new Error(`no hunk ${hunkIndex}`);
  const patch = buildHunkPatch(hunk, file.status, file.new_path ?? file.old_path ?? "", file.old_path ?? null);
  await gitApi.applyPatch(root, patch, PATCH_OPTIONS[action]);
}
