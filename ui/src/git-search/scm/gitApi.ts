// The one place the page calls the backend's git commands (cloning aside, which the
// clone dialog does itself): the defaults callers rely on are filled in here, and every
// answer that carries records is checked whole before anyone sees it.
import { invoke } from "../../contracts/bridge";
import {
  GitBlameLineSchema, GitBranchesSchema, GitLogSchema, readGitDiff, readGitStatus,
  type DiffSide, type GitBlameLine, type GitBranches, type GitCommit, type GitDiff, type GitStatus,
} from "../../contracts/git";

export interface DiffOptions {
  file?: string;
  from?: DiffSide;
  to?: DiffSide;
  commit_a?: string;
  commit_b?: string;
}

export interface LogOptions {
  file?: string | null;
  branch?: string | null;
  limit?: number | null;
}

export interface PatchOptions {
  reverse?: boolean;
  cached?: boolean;
}

// A log is a computed answer, not stored rows: one commit the schema refuses means the
// answer as a whole cannot be trusted, so nothing of it is handed on.
export const gitApi = {
  isRepo: (root: string) => invoke("git_is_repo", { root }),
  status: async (root: string): Promise<GitStatus> => readGitStatus(await invoke("git_status", { root })),
  diff: async (root: string, opts: DiffOptions = {}): Promise<GitDiff> =>
    readGitDiff(await invoke("git_diff", { root, opts: { from: "head", to: "workdir", ...opts } })),
  log: async (root: string, opts: LogOptions = {}): Promise<GitCommit[]> =>
    GitLogSchema.parse(await invoke("git_log", { root, opts })),
  currentBranch: (root: string) => invoke("git_branch_current", { root }),
  branches: async (root: string): Promise<GitBranches> => GitBranchesSchema.parse(await invoke("git_branches", { root })),
  stage: (root: string, paths: string[]) => invoke("git_stage", { root, paths }),
  unstage: (root: string, paths: string[]) => invoke("git_unstage", { root, paths }),
  applyPatch: (root: string, patch: string, options: PatchOptions = {}) =>
    invoke("git_apply_patch", { root, patch, reverse: options.reverse ?? false, cached: options.cached ?? false }),
  commit: (root: string, message: string, signoff = false) => invoke("git_commit", { root, message, signoff }),
  setSignature: (root: string, name: string, email: string) => invoke("git_set_signature", { root, name, email }),
  checkoutPath: (root: string, paths: string[]) => invoke("git_checkout_path", { root, paths }),
  blame: async (root: string, file: string, line: number): Promise<GitBlameLine> =>
    GitBlameLineSchema.parse(await invoke("git_blame", { root, file, line })),
  push: (root: string, opts: { remote?: string | null; branch?: string | null } = {}) => invoke("git_push", { root, opts }),
};
