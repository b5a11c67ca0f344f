import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { WorkerMessage } from "../../contracts/planner";
import { HIVE_ID, PLAN_ID, plannerEvent, spawnEvent, WORKER_ID } from "../../queen-plans/testing/plannerFixtures";
import type { MailboxMessage } from "../../contracts/planner";
import { LOST_CONNECTION_NOTICE, MESSAGE_NOT_TYPED_NOTICE, NO_TERMINAL_NOTICE, WorkerRunController, staysInside, type WorkerRunDeps } from "./workerRunController";
import { useWorkerOutputStore } from "./workerOutputStore";

const ROOT = "/home/u/hive";
const H = "hive-1";

function fakeDeps(overrides: Partial<WorkerRunDeps> = {}) {
  const sent: WorkerMessage[] = [];
  const typed: string[] = [];
  const notices: string[] = [];
  const released: string[] = [];
  const files = new Map<string, string>();
  let emit: (payload: unknown) => void = () => {};
  let snapshots = [[{ path: "a.txt", content: "one\n", size: 4, truncated: false }]];
  const deps: WorkerRunDeps = {
    claimIdle: vi.fn(() => ({ ptyId: "pty-1" })),
    release: (ptyId) => released.push(ptyId),
    hiveFolder: () => ROOT,
    registryIds: async () => new Set(["claude", "codex"]),
    policyFor: async () => "auto",
    foreground: async () => ({ name: "claude" }),
    write: async (_id, data) => typed.push(data),
    listen: async (_event, handler) => {
      emit = handler;
      return () => (emit = () => {});
    },
    snapshot: async () => snapshots.shift() ?? [],
    createDir: async () => null,
    writeFile: async (path, content) => files.set(path, content),
    send: (_hive, message) => (sent.push(message), true),
    upload: vi.fn(async () => ({ diff_url: "http://127.0.0.1/d", snapshot_url: "http://127.0.0.1/s" })),
    notice: (_hive, text) => notices.push(text),
    ...overrides,
  };
  return {
    deps,
    sent,
    typed,
    notices,
    released,
    files,
    output: (text: string) => emit(Array.from(new TextEncoder().encode(text))),
    setAfter: (entries: typeof snapshots[number]) => (snapshots = [snapshots[0]!, entries]),
  };
}

/** Lets the controller's awaited steps run. */
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("the worker run controller", () => {
  it("writes the task, types a pointer to it, waits for DONE after Enter and reports the uploaded diff", async () => {
    const f = fakeDeps();
    f.setAfter([{ path: "a.txt", content: "one\ntwo\n", size: 8, truncated: false }]);
    const controller = new WorkerRunController(f.deps);
    await controller.onSpawn(spawnEvent("T1"), H);
    await controller.onSpawn(spawnEvent("T1"), H);
    expect(f.deps.claimIdle).toHaveBeenCalledTimes(1);
    expect(f.deps.claimIdle).toHaveBeenCalledWith(H, "claude", "T1");
    expect(f.files.get(`${ROOT}/.quellorn/tasks/T1.md`)).toMatch(/^Write hello.txt\n\n---\nCOMPLETION PROTOCOL/);
    expect(f.typed).toEqual([expect.stringContaining("Your task is described in the file .quellorn/tasks/T1.md")]);

    f.output("DONE: too early\n");
    await vi.advanceTimersByTimeAsync(350);
    expect(f.typed.at(-1)).toBe("\r");
    expect(useWorkerOutputStore.getState().outputs.T1!.buffer).toBe("DONE: too early\n");
    await vi.advanceTimersByTimeAsync(5000);
    expect(f.sent).toEqual([]);

    f.output("editing a.txt\n\x1b[1mDONE:\x1b[0m added a line\n");
    await vi.advanceTimersByTimeAsync(1499);
    expect(f.sent).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(f.sent).toEqual([
      {
        type: "worker.task_done",
        plan_id: PLAN_ID,
        task_id: "T1",
        worker_id: WORKER_ID,
        diff_summary: { files: 1, additions: 1, deletions: 0 },
        artifacts: { diff_url: "http://127.0.0.1/d", snapshot_url: "http://127.0.0.1/s" },
        exit_code: 0,
      },
    ]);
    expect(f.deps.upload).toHaveBeenCalledWith(H, "T1", "diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n@@ -1,0 +2,1 @@\n+two\n", expect.stringContaining('"mode":"snapshot"'));
    expect(f.released).toEqual(["pty-1"]);
    expect(useWorkerOutputStore.getState().outputs.T1!.status).toBe("done");
    expect(controller.activeTaskIds).toEqual([]);
  });

  it("counts a DONE line that arrives before the Enter key's write has answered", async () => {
    const f = fakeDeps();
    let answerEnter: () => void = () => {};
    const write = f.deps.write;
    f.deps.write = (id, data) => (data === "\r" ? new Promise((resolve) => (answerEnter = () => resolve(null))) : write(id, data));
    await new WorkerRunController(f.deps).onSpawn(spawnEvent("T1"), H);
    await vi.advanceTimersByTimeAsync(350);
    f.output("DONE: quick\n");
    answerEnter();
    await vi.advanceTimersByTimeAsync(1500);
    await settle();
    expect(f.sent).toEqual([expect.objectContaining({ type: "worker.task_done", task_id: "T1" })]);
  });

  it.each([
    ["a CLI this machine does not know", { assignment: { ...spawnEvent().assignment, cli: "goose" as const } }, "unknown_cli"],
    ["a working folder outside the hive", { assignment: { ...spawnEvent().assignment, working_dir: "../other" } }, "path_traversal"],
    ["an absolute working folder elsewhere", { assignment: { ...spawnEvent().assignment, working_dir: "/etc" } }, "path_traversal"],
    ["LD_PRELOAD in the environment", { env: { LD_PRELOAD: "/tmp/x.so" } }, "spawn_failed"],
    ["a sub-worker while the policy asks first", { parent_worker_id: WORKER_ID }, "spawn_failed"],
  ])("refuses %s without claiming a terminal", async (_name, extra, reason) => {
    const f = fakeDeps({ policyFor: async () => "ask" });
    await new WorkerRunController(f.deps).onSpawn(spawnEvent("T2", extra), H);
    expect(f.deps.claimIdle).not.toHaveBeenCalled();
    expect(f.sent).toEqual([expect.objectContaining({ type: "worker.task_failed", task_id: "T2", reason })]);
    expect(f.typed).toEqual([]);
  });

  it("starts the snapshot, the subscription, the task file and the terminal check together and types only when all have answered", async () => {
    const waiting: Record<string, () => void> = {};
    const held = <T,>(name: string, value: T) => () => new Promise<T>((resolve) => (waiting[name] = () => resolve(value)));
    const f = fakeDeps();
    const unlisten = vi.fn();
    f.deps.snapshot = held("snapshot", []);
    f.deps.listen = held("listen", unlisten);
    f.deps.writeFile = held("writeFile", null);
    f.deps.foreground = held("foreground", { name: "claude" });
    const controller = new WorkerRunController(f.deps);
    const started = controller.onSpawn(spawnEvent("T1"), H);
    await settle();
    expect(Object.keys(waiting).sort()).toEqual(["foreground", "listen", "snapshot", "writeFile"]);
    for (const name of ["writeFile", "foreground", "snapshot"]) waiting[name]!();
    await settle();
    expect(f.typed).toEqual([]);
    waiting.listen!();
    await started;
    expect(f.typed).toEqual([expect.stringContaining(".quellorn/tasks/T1.md")]);

    // A run cancelled while its steps are out lets its subscription go and types nothing.
    const second = fakeDeps();
    const secondUnlisten = vi.fn();
    second.deps.listen = async () => secondUnlisten;
    second.deps.foreground = held("foreground", { name: "claude" });
    const other = new WorkerRunController(second.deps);
    const going = other.onSpawn(spawnEvent("T2"), H);
    await settle();
    other.onCancel(plannerEvent("queen.execution.cancel", { plan_id: PLAN_ID, task_id: "T2" }));
    waiting.foreground!();
    await going;
    expect(secondUnlisten).toHaveBeenCalledTimes(1);
    expect(second.typed).toEqual([]);
    expect(second.sent).toEqual([]);
  });

  it.each([
    ["the subscription fails (before the terminal is looked at)", { listen: async () => Promise.reject(new Error("no bus")), foreground: async () => null }, "unknown_error", "listen failed: no bus"],
    ["the terminal check fails", { foreground: async () => Promise.reject(new Error("gone")) }, "spawn_failed", "the terminal cannot be checked: gone"],
    ["the snapshot throws at once (the run goes on)", { snapshot: () => { throw new Error("busy"); }, write: async () => Promise.reject(new Error("closed")) }, "spawn_failed", "pty_write failed: closed"],
  ] as [string, Partial<WorkerRunDeps>, string, string][])("reports the first failing step when %s", async (_name, overrides, reason, details) => {
    const f = fakeDeps(overrides);
    await new WorkerRunController(f.deps).onSpawn(spawnEvent("T1"), H);
    expect(f.sent).toEqual([expect.objectContaining({ type: "worker.task_failed", reason, details })]);
    expect(f.released).toEqual(["pty-1"]);
  });

  it("types nothing while the terminal's shell is at its prompt", async () => {
    const f = fakeDeps({ foreground: async () => null });
    await new WorkerRunController(f.deps).onSpawn(spawnEvent("T1"), H);
    expect(f.typed).toEqual([]);
    expect(f.sent).toEqual([expect.objectContaining({ type: "worker.task_failed", reason: "cli_not_installed" })]);
    expect(f.released).toEqual(["pty-1"]);
  });

  it("reports a missing terminal, a time-out, and a result it could not deliver", async () => {
    const none = fakeDeps({ claimIdle: () => undefined });
    await new WorkerRunController(none.deps).onSpawn(spawnEvent("T1"), H);
    expect(none.notices).toEqual([NO_TERMINAL_NOTICE]);
    expect(none.sent).toEqual([expect.objectContaining({ reason: "spawn_failed", details: "no idle Worker terminal in this Hive" })]);

    const slow = fakeDeps({ send: () => false });
    await new WorkerRunController(slow.deps).onSpawn(spawnEvent("T1", { timeout_ms: 10_000 }), H);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(slow.notices).toEqual([LOST_CONNECTION_NOTICE]);
    expect(slow.released).toEqual(["pty-1"]);
    expect(useWorkerOutputStore.getState().outputs.T1!.status).toBe("failed");
  });

  it("lets a cancelled run go without a word", async () => {
    const f = fakeDeps();
    const controller = new WorkerRunController(f.deps);
    await controller.onSpawn(spawnEvent("T1"), H);
    controller.onCancel(plannerEvent("queen.execution.cancel", { plan_id: PLAN_ID, task_id: "T1" }));
    await vi.advanceTimersByTimeAsync(700_000);
    expect(f.released).toEqual(["pty-1"]);
    expect(f.sent).toEqual([]);
  });

  it("pastes the whole task when its file cannot be written", async () => {
    const f = fakeDeps({ writeFile: async () => Promise.reject(new Error("read-only")) });
    await new WorkerRunController(f.deps).onSpawn(spawnEvent("T1", { prompt: "Do it\x1b[201~\x03" }), H);
    expect(f.typed[0]).toMatch(/^\x1b\[200~Do it\[201~\n\n---\n/);
    expect(f.typed[0]!.endsWith("\x1b[201~")).toBe(true);
  });
});

describe("mailbox messages for a worker", () => {
  const OTHER_WORKER = "9b2c3d4e-5f6a-4b7c-8d9e-0f1a2b3c4d5e";
  const message = (id: string, content: string, to: string | null = WORKER_ID): MailboxMessage => ({
    id,
    hive_id: HIVE_ID,
    from_worker_id: WORKER_ID,
    to_worker_id: to,
    topic: to === null ? "news" : null,
    content,
    format: "markdown",
    created_at: "2026-12-17T10:00:00Z",
    read_at: null,
  });

  beforeEach(() => useWorkerOutputStore.getState().clearHive(H));

  it("are typed into the worker's terminal once, as one line without control characters, then Enter", async () => {
    const f = fakeDeps();
    const controller = new WorkerRunController(f.deps);
    useWorkerOutputStore.getState().initWorker({ taskId: "T1", workerId: WORKER_ID, ptyId: "pty-7", hiveId: H });
    const writes: [string, string][] = [];
    f.deps.write = async (ptyId, data) => writes.push([ptyId, data]);
    await controller.onMessage(message("m1", "Use the\nnew API\x1b[31m now\x03"), H);
    await controller.onMessage(message("m1", "Use the\nnew API now"), H);
    await vi.advanceTimersByTimeAsync(350);
    expect(writes).toEqual([
      ["pty-7", "Use the new API[31m now"],
      ["pty-7", "\r"],
    ]);
  });

  it.each([
    ["a message to a topic", message("m2", "hello", null), "pty-7", undefined],
    ["a worker of another hive", message("m3", "hello"), "pty-7", "hive-2"],
  ])("skip %s", async (_, mail, ptyId, hive) => {
    const f = fakeDeps();
    useWorkerOutputStore.getState().initWorker({ taskId: "T1", workerId: WORKER_ID, ptyId, hiveId: hive ?? H });
    await new WorkerRunController(f.deps).onMessage(mail, H);
    await vi.advanceTimersByTimeAsync(1000);
    expect(f.typed).toEqual([]);
    useWorkerOutputStore.getState().clearHive("hive-2");
  });

  it("wait while the shell has the terminal or another worker's task runs in it", async () => {
    const atPrompt = fakeDeps({ foreground: async () => null });
    useWorkerOutputStore.getState().initWorker({ taskId: "T1", workerId: OTHER_WORKER, ptyId: "pty-1", hiveId: H });
    await new WorkerRunController(atPrompt.deps).onMessage(message("m4", "hello", OTHER_WORKER), H);
    expect(atPrompt.typed).toEqual([]);
    expect(atPrompt.notices).toEqual([MESSAGE_NOT_TYPED_NOTICE]);

    // The task T2 of this very worker now runs in the same terminal as OTHER_WORKER's earlier one.
    const busy = fakeDeps();
    const controller = new WorkerRunController(busy.deps);
    await controller.onSpawn(spawnEvent("T2"), H);
    busy.typed.length = 0;
    await controller.onMessage(message("m5", "hello", OTHER_WORKER), H);
    await vi.advanceTimersByTimeAsync(1000);
    // Only the Enter that follows T2's own pointer.
    expect(busy.typed).toEqual(["\r"]);
  });
});

describe("working folders", () => {
  it.each([
    [".", true],
    ["src/app", true],
    ["src/../lib", true],
    ["..", false],
    ["src/../../x", false],
    [`${ROOT}/sub`, true],
    [`${ROOT}-other`, false],
    ["/", false],
  ])("%s stays inside the hive: %s", (dir, expected) => {
    expect(staysInside(ROOT, dir)).toBe(expected);
  });
});
