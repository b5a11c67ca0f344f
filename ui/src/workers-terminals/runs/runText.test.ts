import { describe, expect, it } from "vitest";
import { diffSnapshots, isSecretLooking, snapshotOf } from "./snapshotDiff";
import { hasSentinel, instructionFor, taskText } from "./taskText";

describe("the task text and the sentinel", () => {
  it("puts one blank line between the prompt and the protocol, which never matches the sentinel itself", () => {
    const text = taskText("Write hello.txt\n\n");
    expect(text.startsWith("Write hello.txt\n\n---\nCOMPLETION PROTOCOL (follow exactly):\n")).toBe(true);
    expect(text.endsWith("is the signal that you are done and idle.")).toBe(true);
    expect(hasSentinel(text)).toBe(false);
  });

  it.each([
    ["DONE: wrote the file\n", true],
    ["done: wrote it\r\n", true],
    ["\x1b[32mDONE:\x1b[0m ok\n", true],
    ["\x1b]0;title\x07DONE: ok\n", true],
    ["all DONE:", false],
    ["UNDONE: x\n", false],
    ['starts with "DONE:".', false],
  ])("%j holds the sentinel: %s", (output, expected) => {
    expect(hasSentinel(output)).toBe(expected);
  });

  it("pastes the whole text when the file could not be written, without control characters that could end the paste", () => {
    expect(instructionFor("T3", false, "a\r\nb\x1b[201~rm -rf ~\r\x03")).toBe("\x1b[200~a\nb[201~rm -rf ~\n\x1b[201~");
    expect(instructionFor("T3", true, "ignored")).toContain(".quellorn/tasks/T3.md (relative to your current working directory)");
  });
});

describe("the diff of two snapshots", () => {
  const entry = (path: string, content: string | null, size = content?.length ?? 0, truncated = false) => ({ path, content, size, truncated });
  const lines = (n: number, change: Record<number, string> = {}) =>
    Array.from({ length: n }, (_, i) => change[i + 1] ?? `line ${i + 1}`).join("\n") + "\n";

  it("makes one hunk from the first to the last changed line, removed lines first", () => {
    const diff = diffSnapshots(snapshotOf([entry("a.txt", lines(10))]), snapshotOf([entry("a.txt", lines(10, { 3: "three", 5: "five" }))]));
    expect(diff.unified_diff).toBe(
      ["diff --git a/a.txt b/a.txt", "--- a/a.txt", "+++ b/a.txt", "@@ -3,3 +3,3 @@", "-line 3", "-line 4", "-line 5", "+three", "+line 4", "+five", ""].join("\n"),
    );
    expect(diff.summary).toEqual({ files: 1, additions: 3, deletions: 3 });
  });

  it.each([
    ["a change of the final line feed only", [entry("a", "x\n")], [entry("a", "x")], "", []],
    ["a binary file whose size changed", [entry("b", null, 10)], [entry("b", null, 12)], "diff --git a/b b/b\n--- a/b\n+++ b/b\nBinary or oversized file changed (content omitted)\n", [["b", "modified", 0, 0]]],
    ["a binary file of the same size", [entry("b", null, 10)], [entry("b", null, 10)], "", []],
    ["an added and a deleted file, in code-unit order", [entry("z", "old\n")], [entry("B", "new\nfile\n")], "diff --git a/B b/B\nnew file mode 100644\n--- /dev/null\n+++ b/B\n@@ -0,0 +1,2 @@\n+new\n+file\ndiff --git a/z b/z\ndeleted file mode 100644\n--- a/z\n+++ /dev/null\n@@ -1,1 +0,0 @@\n-old\n", [["B", "added", 2, 0], ["z", "deleted", 0, 1]]],
    ["a changed .env keeps its content out", [entry("app/.env", "KEY=old\n")], [entry("app/.env", "KEY=new\n")], "diff --git a/app/.env b/app/.env\n--- a/app/.env\n+++ b/app/.env\nSecret-looking file changed (content omitted)\n", [["app/.env", "modified", 1, 1]]],
    ["an added key file keeps its content out", [], [entry("id_ed25519", "PRIVATE\n")], "diff --git a/id_ed25519 b/id_ed25519\nnew file mode 100644\n--- /dev/null\n+++ b/id_ed25519\nSecret-looking file changed (content omitted)\n", [["id_ed25519", "added", 1, 0]]],
  ])("%s", (_name, before, after, expected, files) => {
    const diff = diffSnapshots(snapshotOf(before), snapshotOf(after));
    expect(diff.unified_diff).toBe(expected);
    expect(diff.files.map((f) => [f.path, f.status, f.additions, f.deletions])).toEqual(files);
  });

  it.each([
    [".env", true], ["config/.env.production", true], ["server.key", true], ["certs/tls.pem", true], ["credentials.json", true],
    [".npmrc", true], ["id_rsa.pub", true], ["environment.ts", false], ["keyboard.ts", false], ["README.md", false],
  ])("%s looks like a secret: %s", (path, expected) => {
    expect(isSecretLooking(path)).toBe(expected);
  });
});
