// The source-control panels' state: what each repository looks like (by its folder) and
// the commit being written in each hive. Panels of different hives may be mounted at
// once (hidden grids stay mounted), so nothing of one repository or hive is kept where
// another's panel would show it.
import { create } from "zustand";
import { freeze } from "immer";
import { immer } from "zustand/middleware/immer";
import { gitErrorOf, type GitBranches, type GitCommit, type GitStatus } from "../../contracts/git";
import { coalesced } from "./coalesced";
import { gitApi } from "./gitApi";
import { debounced } from "./repoWatch";
import { scmApi } from "./scmApi";
import { stageAllPaths, unstageAllPaths } from "./statusGroups";

export type GitFailure = { code: string; message?: string };

export interface RepoView {
  status: GitStatus | null;
  branches: GitBranches | null;
  currentBranch: string | null;
  recentCommits: GitCommit[];
  loading: boolean;
  refreshing: boolean;
  lastError: GitFailure | null;
}

export interface CommitDraft {
  message: string;
  signoff: boolean;
  committing: boolean;
}

export const PREFS_SAVE_DELAY_MS = 400;
export const RECENT_COMMITS = 5;

export const emptyRepoView = (): RepoView => ({
  status: null,
  branches: null,
  currentBranch: null,
  recentCommits: [],
  loading: false,
  refreshing: false,
  lastError: null,
});
export const emptyDraft = (): CommitDraft => ({ message: "", signoff: false, committing: false });

interface SourceControlState {
  repos: Record<string, RepoView>;
  drafts: Record<string, CommitDraft>;
  loadPrefs(hiveId: string): Promise<void>;
  /** Runs one refresh; a call while one runs is answered by one more refresh after it. */
  refresh(root: string): Promise<void>;
  stage(root: string, paths: string[]): Promise<void>;
  unstage(root: string, paths: string[]): Promise<void>;
  discard(root: string, paths: string[]): Promise<void>;
  stageAll(root: string): Promise<void>;
  unstageAll(root: string): Promise<void>;
  /** Resolves with the new commit's id. */
  commit(hiveId: string, root: string, message: string, signoff: boolean): Promise<string>;
  setMessage(hiveId: string, message: string): void;
  setSignoff(hiveId: string, signoff: boolean): void;
  setSignature(root: string, name: string, email: string): Promise<void>;
}

export const useSourceControlStore = create<SourceControlState>()(
  immer((set, get) => {
    const editRepo = (root: string, edit: (view: RepoView) => void) =>
      set((s) => {
        edit((s.repos[root] ??= emptyRepoView()));
      });
    const editDraft = (hiveId: string, edit: (draft: CommitDraft) => void) =>
      set((s) => {
        edit((s.drafts[hiveId] ??= emptyDraft()));
      });

    const prefSavers = new Map<string, ReturnType<typeof debounced>>();
    const savePrefsSoon = (hiveId: string) => {
      let saver = prefSavers.get(hiveId);
      if (!saver) {
        saver = debounced(() => {
          const draft = get().drafts[hiveId] ?? emptyDraft();
          scmApi
            .saveSourceControlPrefs(hiveId, draft.signoff, draft.message === "" ? null : draft.message)
            .catch((error) => console.warn("[source-control] saving preferences failed", error));
        }, PREFS_SAVE_DELAY_MS);
        prefSavers.set(hiveId, saver);
      }
      saver.schedule();
    };

    const refreshOnce = async (root: string) => {
      editRepo(root, (v) => {
        v.refreshing = true;
        v.loading = true;
        v.lastError = null;
      });
      const [status, currentBranch, branches, log] = await Promise.allSettled([
        gitApi.status(root),
        gitApi.currentBranch(root),
        gitApi.branches(root),
        gitApi.log(root, { limit: RECENT_COMMITS }),
      ]);
      if (status.status === "rejected" || currentBranch.status === "rejected" || branches.status === "rejected") {
        const failure = [status, currentBranch, branches].find((r) => r.status === "rejected") as PromiseRejectedResult;
        editRepo(root, (v) => {
          v.refreshing = false;
          v.loading = false;
          v.lastError = gitErrorOf(failure.reason);
        });
        throw failure.reason;
      }
      // A repository without commits has no history to list, and still has a status to show.
      if (log.status === "rejected") console.warn("[source-control] history unavailable", log.reason);
      editRepo(root, (v) => {
        // Frozen at its top only: the store then takes it without walking thousands of
        // entries, which nobody edits (a refresh replaces the whole answer).
        v.status = freeze(status.value);
        v.currentBranch = typeof currentBranch.value === "string" ? currentBranch.value : null;
        v.branches = branches.value;
        v.recentCommits = log.status === "fulfilled" ? log.value : [];
        v.refreshing = false;
        v.loading = false;
      });
    };
    const refreshers = new Map<string, () => Promise<void>>();
    const refresherOf = (root: string) => {
      let run = refreshers.get(root);
      if (!run) {
        run = coalesced(() => refreshOnce(root));
        refreshers.set(root, run);
      }
      return run;
    };

    const changeThenRefresh = async (root: string, paths: string[], change: (root: string, paths: string[]) => Promise<unknown>) => {
      if (paths.length === 0) return;
      await change(root, paths);
      await get().refresh(root);
    };

    return {
      repos: {},
      drafts: {},

      async loadPrefs(hiveId) {
        // The store outlives the panels: a draft already read this run is newer than what is stored.
        if (get().drafts[hiveId]) return;
        let signoff = false;
        let message = "";
        try {
          const prefs = await scmApi.sourceControlPrefs(hiveId);
          signoff = prefs?.signoff ?? false;
          message = prefs?.last_message ?? "";
        } catch (error) {
          console.warn("[source-control] reading preferences failed", error);
        }
        if (get().drafts[hiveId]) return;
        editDraft(hiveId, (d) => {
          d.signoff = signoff;
          d.message = message;
        });
      },

      refresh: (root) => refresherOf(root)(),
      stage: (root, paths) => changeThenRefresh(root, paths, gitApi.stage),
      unstage: (root, paths) => changeThenRefresh(root, paths, gitApi.unstage),
      discard: (root, paths) => changeThenRefresh(root, paths, gitApi.checkoutPath),
      async stageAll(root) {
        const status = get().repos[root]?.status;
        if (status) await get().stage(root, stageAllPaths(status));
      },
      async unstageAll(root) {
        const status = get().repos[root]?.status;
        if (status) await get().unstage(root, unstageAllPaths(status));
      },

      async commit(hiveId, root, message, signoff) {
        editDraft(hiveId, (d) => {
          d.committing = true;
        });
        editRepo(root, (v) => {
          v.lastError = null;
        });
        let id: unknown;
        try {
          id = await gitApi.commit(root, message, signoff);
        } catch (error) {
          editDraft(hiveId, (d) => {
            d.committing = false;
          });
          editRepo(root, (v) => {
            v.lastError = gitErrorOf(error);
          });
          throw error;
        }
        editDraft(hiveId, (d) => {
          d.message = "";
          d.committing = false;
        });
        savePrefsSoon(hiveId);
        await get().refresh(root).catch(() => {});
        return String(id);
      },

      setMessage(hiveId, message) {
        editDraft(hiveId, (d) => {
          d.message = message;
        });
        savePrefsSoon(hiveId);
      },
      setSignoff(hiveId, signoff) {
        editDraft(hiveId, (d) => {
          d.signoff = signoff;
        });
        savePrefsSoon(hiveId);
      },
      async setSignature(root, name, email) {
        await gitApi.setSignature(root, name, email);
      },
    };
  }),
);

export const repoViewOf = (state: { repos: Record<string, RepoView> }, root: string): RepoView =>
  state.repos[root] ?? EMPTY_VIEW;
export const draftOf = (state: { drafts: Record<string, CommitDraft> }, hiveId: string): CommitDraft =>
  state.drafts[hiveId] ?? EMPTY_DRAFT;
const EMPTY_VIEW = emptyRepoView();
const EMPTY_DRAFT = emptyDraft();
