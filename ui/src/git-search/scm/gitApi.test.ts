import { afterEach, describe, expect, it } from "vitest";
import { installFakeHost } from "../../testing/fakeHost";
import { gitApi } from "./gitApi";

const entry = { path: "a.txt", status: "modified" };

afterEach(() => {
  delete window.__QUELLORN__;
});

describe("git facade", () => {
  it.each([
    ["no options: HEAD against the work folder", {}, { from: "head", to: "workdir" }],
    ["index against the work folder", { from: "index" as const }, { from: "index", to: "workdir" }],
    ["one file between commits", { file: "a.txt", commit_a: "abc", commit_b: "def" }, { from: "head", to: "workdir", file: "a.txt", commit_a: "abc", commit_b: "def" }],
  ])("diff with %s", async (_what, opts, sent) => {
    const host = installFakeHost({ git_diff: () => ({ files: [] }) });
    await gitApi.diff("/r", opts);
    expect(host.callsOf("git_diff")).toEqual([{ root: "/r", opts: sent }]);
  });

  it("fills in the defaults of patches and commits", async () => {
    const host = installFakeHost({ git_apply_patch: () => null, git_commit: () => "f".repeat(40) });
    await gitApi.applyPatch("/r", "p");
    await gitApi.applyPatch("/r", "p", { cached: true });
    await gitApi.commit("/r", "m");
    expect(host.callsOf("git_apply_patch")).toEqual([
      { root: "/r", patch: "p", reverse: false, cached: false },
      { root: "/r", patch: "p", reverse: false, cached: true },
    ]);
    expect(host.callsOf("git_commit")).toEqual([{ root: "/r", message: "m", signoff: false }]);
  });

  it.each([
    ["a status with an unknown status text", "git_status", () => gitApi.status("/r"), { changes: [{ path: "a", status: "copied" }], staged: [], untracked: [] }],
    ["a status without its untracked list", "git_status", () => gitApi.status("/r"), { changes: [entry], staged: [] }],
    ["a diff line of an unknown kind", "git_diff", () => gitApi.diff("/r"), {
      files: [{ status: "modified", binary: false, hunks: [{ old_start: 1, old_lines: 1, new_start: 1, new_lines: 1, header: "@@", lines: [{ kind: "eof", content: "" }] }] }],
    }],
    ["a log whose second commit has no author", "git_log", () => gitApi.log("/r"), [
      { oid: "a", short_oid: "a", summary: "s", author: { name: "n", email: "e", time: 1 }, parents: [] },
      { oid: "b", short_oid: "b", summary: "s", parents: [] },
    ]],
    ["branches whose head flag is a text", "git_branches", () => gitApi.branches("/r"), { local: [{ name: "main", is_head: "yes" }], remote: [] }],
  ])("refuses %s as a whole", async (_what, command, call, answer) => {
    installFakeHost({ [command]: () => answer });
    await expect(call()).rejects.toThrow();
  });

  it("passes results that fit on, and the backend's failure payload as it is", async () => {
    const status = { changes: [entry], staged: [{ path: "b", status: "renamed", old_path: "a" }], untracked: [] };
    installFakeHost({ git_status: () => status, git_stage: () => { throw { code: "path_escape" }; } });
    expect(await gitApi.status("/r")).toEqual(status);
    await expect(gitApi.stage("/r", ["../x"])).rejects.toEqual({ code: "path_escape" });
  });
});
