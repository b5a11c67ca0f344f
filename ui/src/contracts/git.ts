// Source-control records: status, diffs, history, branches, blame, the panels'
// preferences, clone progress, and the errors of the git commands.
import { finiteNumber, flag, listOf, nullish, oneOf, optional, readBulk, recordOf, text } from "./bulkReading";
import { z } from "./zodSetup";

export const GIT_STATUS_KINDS = ["modified", "added", "deleted", "renamed", "typechange", "untracked", "conflicted"] as const;
export const GIT_DIFF_LINE_KINDS = ["ctx", "add", "del"] as const;
export const DIFF_SIDES = ["head", "index", "workdir"] as const;
export const DIFF_LAYOUTS = ["side-by-side", "inline"] as const;
// "timeout" is left out on purpose: the panel reads a time-out by its code alone (see gitErrorOf).
export const GIT_ERROR_CODES = [
  "not_a_repo", "path_escape", "no_signature", "merge_in_progress", "conflict", "not_implemented", "invalid_argument", "other",
] as const;

export const DiffSideSchema = z.enum(DIFF_SIDES);
export type DiffSide = z.infer<typeof DiffSideSchema>;

// The backend leaves `old_path` out when there is none; it never writes null.
export const GitStatusEntrySchema = z.object({
  path: z.string(),
  status: z.enum(GIT_STATUS_KINDS),
  old_path: z.string().optional(),
});
export type GitStatusEntry = z.infer<typeof GitStatusEntrySchema>;

/** The answer of `git_status`. */
export const GitStatusSchema = z.object({
  changes: z.array(GitStatusEntrySchema),
  staged: z.array(GitStatusEntrySchema),
  untracked: z.array(GitStatusEntrySchema),
});
export type GitStatus = z.infer<typeof GitStatusSchema>;

const statusEntryShape = recordOf({ path: text, status: oneOf(GIT_STATUS_KINDS), old_path: optional(text) });
const statusShape = recordOf({ changes: listOf(statusEntryShape), staged: listOf(statusEntryShape), untracked: listOf(statusEntryShape) });

/** A `git_status` answer, checked whole; thousands of changed files are read without a copy each. */
export const readGitStatus = (value: unknown): GitStatus => readBulk(GitStatusSchema, statusShape, value);

export const GitDiffLineSchema = z.object({ kind: z.enum(GIT_DIFF_LINE_KINDS), content: z.string() });
export type GitDiffLine = z.infer<typeof GitDiffLineSchema>;

export const GitDiffHunkSchema = z.object({
  old_start: z.number(),
  old_lines: z.number(),
  new_start: z.number(),
  new_lines: z.number(),
  header: z.string(),
  lines: z.array(GitDiffLineSchema),
});
export type GitDiffHunk = z.infer<typeof GitDiffHunkSchema>;

export const GitDiffFileSchema = z.object({
  old_path: z.string().nullish(),
  new_path: z.string().nullish(),
  status: z.enum(GIT_STATUS_KINDS),
  binary: z.boolean(),
  hunks: z.array(GitDiffHunkSchema),
});
export type GitDiffFile = z.infer<typeof GitDiffFileSchema>;

/** The answer of `git_diff`. */
export const GitDiffSchema = z.object({ files: z.array(GitDiffFileSchema) });
export type GitDiff = z.infer<typeof GitDiffSchema>;

const diffShape = recordOf({
  files: listOf(
    recordOf({
      old_path: nullish(text),
      new_path: nullish(text),
      status: oneOf(GIT_STATUS_KINDS),
      binary: flag,
      hunks: listOf(
        recordOf({
          old_start: finiteNumber,
          old_lines: finiteNumber,
          new_start: finiteNumber,
          new_lines: finiteNumber,
          header: text,
          lines: listOf(recordOf({ kind: oneOf(GIT_DIFF_LINE_KINDS), content: text })),
        }),
      ),
    }),
  ),
});

/** A `git_diff` answer, checked whole; tens of thousands of lines are read without a copy each. */
export const readGitDiff = (value: unknown): GitDiff => readBulk(GitDiffSchema, diffShape, value);

export const GitSignatureSchema = z.object({ name: z.string(), email: z.string(), time: z.number() });
export type GitSignature = z.infer<typeof GitSignatureSchema>;

export const GitCommitSchema = z.object({
  oid: z.string(),
  short_oid: z.string(),
  summary: z.string(),
  author: GitSignatureSchema,
  parents: z.array(z.string()),
});
export type GitCommit = z.infer<typeof GitCommitSchema>;

/** The answer of `git_log`. */
export const GitLogSchema = z.array(GitCommitSchema);

export const GitBranchSchema = z.object({ name: z.string(), is_head: z.boolean(), upstream: z.string().nullish() });
export type GitBranch = z.infer<typeof GitBranchSchema>;

/** The answer of `git_branches`. */
export const GitBranchesSchema = z.object({ local: z.array(GitBranchSchema), remote: z.array(GitBranchSchema) });
export type GitBranches = z.infer<typeof GitBranchesSchema>;

/** The answer of `git_blame`: the one line asked for. */
export const GitBlameLineSchema = z.object({
  oid: z.string(),
  short_oid: z.string(),
  author: GitSignatureSchema,
  summary: z.string(),
});
export type GitBlameLine = z.infer<typeof GitBlameLineSchema>;

/** The answer of `diff_prefs_get` when the hive has preferences (null otherwise). */
export const DiffPrefsSchema = z.object({ hive_id: z.string(), layout: z.enum(DIFF_LAYOUTS) });
export type DiffPrefs = z.infer<typeof DiffPrefsSchema>;

/** The answer of `source_control_prefs_get` when the hive has preferences (null otherwise). */
export const SourceControlPrefsSchema = z.object({
  hive_id: z.string(),
  signoff: z.boolean(),
  last_message: z.string().nullish(),
});
export type SourceControlPrefs = z.infer<typeof SourceControlPrefsSchema>;

/** The payload of the "git:clone:progress" event. */
export const CloneProgressSchema = z.object({
  received_objects: z.int(),
  total_objects: z.int(),
  received_bytes: z.int(),
});
export type CloneProgress = z.infer<typeof CloneProgressSchema>;

/** What the clone dialog accepts as a repository address before it starts a clone. */
export const GitUrlSchema = z
  .string()
  .min(1)
  .regex(/^(https:\/\/.+|git@.+:.+|ssh:\/\/.+)$/i, { message: "Not a valid Git URL" });

/** The failure payload of a git command as declared; panels read failures with gitErrorOf. */
export const GitErrorPayloadSchema = z.object({ code: z.enum(GIT_ERROR_CODES), message: z.unknown().optional() });
export type GitErrorPayload = z.infer<typeof GitErrorPayloadSchema>;

/**
 * How the diff viewer and the source-control panel read a failed command: any object with
 * a `code` gives that code (or "other") and a text `message` only; anything else is "other"
 * with the value as text. So a time-out, whose message is an object, arrives as its code alone.
 */
export function gitErrorOf(value: unknown): { code: string; message?: string } {
  if (typeof value === "object" && value !== null && "code" in value) {
    const { code, message } = value as { code: unknown; message?: unknown };
    return {
      code: typeof code === "string" ? code : "other",
      ...(typeof message === "string" ? { message } : {}),
    };
  }
  return { code: "other", message: String(value) };
}
