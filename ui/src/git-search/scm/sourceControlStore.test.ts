import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "../../testing/fakeHost";
import { coalesced } from "./coalesced";
import { commitDraft } from "./commitFlow";
import { draftOf, repoViewOf, useSourceControlStore } from "./sourceControlStore";

const ROOT = "/repo";
const status = (n: number) => ({ changes: [], staged: Array.from({ length: n }, (_, i) => ({ path: `s${i}`, status: "added" })), untracked: [] });
const commitRecord = { oid: "a".repeat(40), short_oid: "aaaaaaa", summary: "x", author: { name: "n", email: "e", time: 1 }, parents: [] };

function repoHandlers(overrides: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  return {
    git_status: () => status(1),
    git_branch_current: () => "main",
    git_branches: () => ({ local: [{ name: "main", is_head: true, upstream: null }], remote: [] }),
    git_log: () => [commitRecord],
    git_stage: () => null,
    git_unstage: () => null,
    source_control_prefs_get: () => null,
    source_control_prefs_set: () => null,
    ...overrides,
  };
}

/** A promise whose settling the test decides. */
function gate<T>() {
  let open!: (value: T) => void;
  let fail!: (reason: unknown) => void;
  const promise = new Promise<T>((resolve, reject) => {
    open = resolve;
    fail = reject;
  });
  return { promise, open, fail };
}

let host: FakeHost;
beforeEach(() => {
  useSourceControlStore.setState({ repos: {}, drafts: {} });
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__QUELLORN__;
});

describe("refresh coalescing", () => {
  it("answers calls made during a run with one more run after it, and every caller sees a run that started after its call", async () => {
    const runs: ReturnType<typeof gate<number>>[] = [];
    const run = coalesced(() => {
      const g = gate<number>();
      runs.push(g);
      return g.promise;
    });
    const first = run();
    const second = run();
    const third = run();
    expect(runs.length).toBe(1);
    runs[0]!.open(1);
    expect(await first).toBe(1);
    await vi.waitFor(() => expect(runs.length).toBe(2));
    runs[1]!.open(2);
    expect([await second, await third]).toEqual([2, 2]);
    expect(runs.length).toBe(2);
  });

  it("still runs the trailing run when the running one fails", async () => {
    let calls = 0;
    const first = gate<void>();
    const run = coalesced(() => (++calls === 1 ? first.promise : Promise.resolve()));
    const a = run();
    const b = run();
    first.fail(new Error("busy"));
    await expect(a).rejects.toThrow("busy");
    await b;
    expect(calls).toBe(2);
  });

  it("does not drop a change that arrives while the panel refreshes", async () => {
    let answer = status(1);
    const pending: ReturnType<typeof gate<unknown>>[] = [];
    host = installFakeHost(repoHandlers({
      git_status: () => {
        const g = gate<unknown>();
        pending.push(g);
        const seen = answer;
        return g.promise.then(() => seen);
      },
    }));
    const store = useSourceControlStore.getState();
    const first = store.refresh(ROOT);
    answer = status(2); // an agent stages another file while the status is being read
    const second = store.refresh(ROOT);
    pending[0]!.open(null);
    await first;
    await vi.waitFor(() => expect(pending.length).toBe(2));
    pending[1]!.open(null);
    await second;
    expect(repoViewOf(useSourceControlStore.getState(), ROOT).status?.staged.length).toBe(2);
    expect(host.callsOf("git_status").length).toBe(2);
  });
});

describe("source-control store", () => {
  it("shows the status of a repository without commits, whose history cannot be read", async () => {
    installFakeHost(repoHandlers({ git_branch_current: () => null, git_log: () => { throw { code: "other", message: "reference 'refs/heads/main' not found" }; } }));
    await useSourceControlStore.getState().refresh(ROOT);
    const view = repoViewOf(useSourceControlStore.getState(), ROOT);
    expect([view.status?.staged.length, view.recentCommits, view.lastError, view.loading]).toEqual([1, [], null, false]);
  });

  it("keeps the lists on screen when a refresh fails, and says why", async () => {
    let broken = false;
    installFakeHost(repoHandlers({ git_status: () => { if (broken) throw { code: "timeout", message: { command: "git_status", elapsed_ms: 30000 } }; return status(3); } }));
    const store = useSourceControlStore.getState();
    await store.refresh(ROOT);
    broken = true;
    await expect(store.refresh(ROOT)).rejects.toEqual(expect.objectContaining({ code: "timeout" }));
    const view = repoViewOf(useSourceControlStore.getState(), ROOT);
    expect([view.status?.staged.length, view.lastError, view.refreshing]).toEqual([3, { code: "timeout" }, false]);
  });

  it("stages changes then untracked files, and refreshes only after the command succeeded", async () => {
    host = installFakeHost(repoHandlers({
      git_status: () => ({ changes: [{ path: "c", status: "modified" }], staged: [], untracked: [{ path: "u", status: "untracked" }] }),
    }));
    const store = useSourceControlStore.getState();
    await store.refresh(ROOT);
    await store.stageAll(ROOT);
    expect(host.callsOf("git_stage")).toEqual([{ root: ROOT, paths: ["c", "u"] }]);
    expect(host.callsOf("git_status").length).toBe(2);
    host.handlers.git_unstage = () => { throw { code: "path_escape" }; };
    await expect(store.unstage(ROOT, ["x"])).rejects.toEqual({ code: "path_escape" });
    await store.unstage(ROOT, []);
    expect([host.callsOf("git_unstage").length, host.callsOf("git_status").length]).toEqual([1, 2]);
  });

  it("commits the draft, empties the message and stores that 400 ms after the last change", async () => {
    vi.useFakeTimers();
    host = installFakeHost(repoHandlers({ git_commit: () => "0123456789abcdef" }));
    const store = useSourceControlStore.getState();
    store.setMessage("h1", "Fix the parser");
    store.setSignoff("h1", true);
    await vi.advanceTimersByTimeAsync(399);
    expect(host.callsOf("source_control_prefs_set")).toEqual([]);
    const outcome = await commitDraft("h1", ROOT);
    expect(outcome).toEqual({ kind: "committed", shortId: "0123456" });
    expect(host.callsOf("git_commit")).toEqual([{ root: ROOT, message: "Fix the parser", signoff: true }]);
    await vi.advanceTimersByTimeAsync(400);
    expect(host.callsOf("source_control_prefs_set")).toEqual([{ hiveId: "h1", signoff: true, lastMessage: null }]);
    expect(draftOf(useSourceControlStore.getState(), "h1")).toEqual({ message: "", signoff: true, committing: false });
  });

  it.each([
    ["no identity", { code: "no_signature" }, { kind: "no_signature" }, { code: "no_signature" }],
    ["a failure with a message", { code: "other", message: "index locked" }, { kind: "failed", text: "index locked" }, { code: "other", message: "index locked" }],
    ["a plain text", "boom", { kind: "failed", text: "boom" }, { code: "other", message: "boom" }],
  ])("keeps the message when the commit fails with %s", async (_what, failure, outcome, lastError) => {
    installFakeHost(repoHandlers({ git_commit: () => { throw failure; } }));
    useSourceControlStore.getState().setMessage("h2", "Keep me");
    expect(await commitDraft("h2", ROOT)).toEqual(outcome);
    const state = useSourceControlStore.getState();
    expect([draftOf(state, "h2").message, draftOf(state, "h2").committing, repoViewOf(state, ROOT).lastError]).toEqual(["Keep me", false, lastError]);
  });

  it("restores the stored message and sign-off once per hive, and takes defaults when they cannot be read", async () => {
    host = installFakeHost(repoHandlers({ source_control_prefs_get: (a) => (a.hiveId === "kept" ? { hive_id: "kept", signoff: true, last_message: "WIP" } : (() => { throw { kind: "db" }; })()) }));
    const store = useSourceControlStore.getState();
    await store.loadPrefs("kept");
    await store.loadPrefs("broken");
    store.setMessage("kept", "edited");
    await store.loadPrefs("kept");
    const state = useSourceControlStore.getState();
    expect([draftOf(state, "kept").message, draftOf(state, "kept").signoff]).toEqual(["edited", true]);
    expect([draftOf(state, "broken").message, draftOf(state, "broken").signoff]).toEqual(["", false]);
  });
});
