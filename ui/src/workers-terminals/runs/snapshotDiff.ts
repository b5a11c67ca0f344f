// The change a worker made, from snapshots of the hive's folder taken before and after its
// run: a unified diff of whole-file hunks, the changed files with their counts, and the
// manifest uploaded beside the diff. Files that look like secrets are listed but their
// contents never enter the diff (see isSecretLooking).
import type { SnapshotEntry } from "../../contracts/fs";

export type Snapshot = Map<string, SnapshotEntry>;

export interface ChangedFile {
  path: string;
  additions: number;
  deletions: number;
  status: "added" | "deleted" | "modified";
}

export interface SnapshotDiff {
  files: ChangedFile[];
  unified_diff: string;
  summary: { files: number; additions: number; deletions: number };
}

export const OMITTED_LINE = "Binary or oversized file changed (content omitted)";
export const SECRET_OMITTED_LINE = "Secret-looking file changed (content omitted)";

const SECRET_NAMES = [
  /^\.env(\..*)?$/i, // .env, .env.local, .env.production
  /\.(pem|key|p12|pfx|jks|keystore|asc|gpg|kdbx)$/i, // keys, certificates with keys, key stores
  /^id_(rsa|dsa|ecdsa|ed25519)(\.pub)?$/i, // SSH keys
  /^(credentials|secrets?)(\..*)?$/i, // credentials.json, secrets.yaml
  /^\.(npmrc|pypirc|netrc|git-credentials|htpasswd)$/i, // files that hold tokens or passwords
];

/** Whether the file's name says it holds secrets: keys, credentials, environment files. */
export function isSecretLooking(path: string): boolean {
  const name = path.slice(path.lastIndexOf("/") + 1);
  return SECRET_NAMES.some((pattern) => pattern.test(name));
}

export function snapshotOf(entries: SnapshotEntry[]): Snapshot {
  return new Map(entries.map((e) => [e.path, e]));
}

function linesOf(content: string): string[] {
  if (content === "") return [];
  const lines = content.split("\n");
  if (lines[lines.length - 1] === "") lines.pop();
  return lines;
}

const byCodeUnits = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

export function diffSnapshots(before: Snapshot, after: Snapshot): SnapshotDiff {
  const paths = [...new Set([...before.keys(), ...after.keys()])].sort(byCodeUnits);
  const out: string[] = [];
  const files: ChangedFile[] = [];

  for (const path of paths) {
    const old = before.get(path);
    const now = after.get(path);
    const secret = isSecretLooking(path);
    const header = [`diff --git a/${path} b/${path}`];
    if (!old && now) {
      out.push(...header, "new file mode 100644", "--- /dev/null", `+++ b/${path}`);
      if (now.content === null) {
        out.push(OMITTED_LINE);
        files.push({ path, additions: 0, deletions: 0, status: "added" });
        continue;
      }
      const lines = linesOf(now.content);
      if (secret) out.push(SECRET_OMITTED_LINE);
      else if (lines.length > 0) out.push(`@@ -0,0 +1,${lines.length} @@`, ...lines.map((l) => `+${l}`));
      files.push({ path, additions: lines.length, deletions: 0, status: "added" });
      continue;
    }
    if (old && !now) {
      out.push(...header, "deleted file mode 100644", `--- a/${path}`, "+++ /dev/null");
      if (old.content === null) {
        out.push(OMITTED_LINE);
        files.push({ path, additions: 0, deletions: 0, status: "deleted" });
        continue;
      }
      const lines = linesOf(old.content);
      if (secret) out.push(SECRET_OMITTED_LINE);
      else if (lines.length > 0) out.push(`@@ -1,${lines.length} +0,0 @@`, ...lines.map((l) => `-${l}`));
      files.push({ path, additions: 0, deletions: lines.length, status: "deleted" });
      continue;
    }
    if (!old || !now) continue;
    if (old.content === null || now.content === null) {
      if (old.size === now.size && old.truncated === now.truncated) continue;
      out.push(...header, `--- a/${path}`, `+++ b/${path}`, OMITTED_LINE);
      files.push({ path, additions: 0, deletions: 0, status: "modified" });
      continue;
    }
    if (old.content === now.content) continue;
    const a = linesOf(old.content);
    const b = linesOf(now.content);
    let prefix = 0;
    while (prefix < a.length && prefix < b.length && a[prefix] === b[prefix]) prefix++;
    let suffix = 0;
    while (suffix < a.length - prefix && suffix < b.length - prefix && a[a.length - 1 - suffix] === b[b.length - 1 - suffix]) suffix++;
    const removed = a.slice(prefix, a.length - suffix);
    const added = b.slice(prefix, b.length - suffix);
    if (removed.length === 0 && added.length === 0) continue;
    out.push(...header, `--- a/${path}`, `+++ b/${path}`);
    if (secret) {
      out.push(SECRET_OMITTED_LINE);
    } else {
      const from = removed.length > 0 ? prefix + 1 : prefix;
      const to = added.length > 0 ? prefix + 1 : prefix;
      out.push(`@@ -${from},${removed.length} +${to},${added.length} @@`, ...removed.map((l) => `-${l}`), ...added.map((l) => `+${l}`));
    }
    files.push({ path, additions: added.length, deletions: removed.length, status: "modified" });
  }

  return {
    files,
    unified_diff: out.length > 0 ? `${out.join("\n")}\n` : "",
    summary: {
      files: files.length,
      additions: files.reduce((n, f) => n + f.additions, 0),
      deletions: files.reduce((n, f) => n + f.deletions, 0),
    },
  };
}

/** The manifest uploaded beside the diff: the summary and the changed files. */
export function manifestOf(diff: SnapshotDiff): string {
  return JSON.stringify({
    version: 1,
    mode: "snapshot",
    summary: diff.summary,
    files: diff.files.map((f) => ({ path: f.path, status: f.status, additions: f.additions, deletions: f.deletions })),
  });
}
