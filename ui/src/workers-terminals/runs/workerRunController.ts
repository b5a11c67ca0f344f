// Runs the planner's tasks in the hive's worker terminals: checks what the planner asked
// for, claims an idle agent terminal, writes the task into a file of the hive, types a
// pointer to it into the agent, waits for the agent's "DONE:" line, diffs snapshots of
// the hive taken before and after, uploads the diff, and reports the result on the
// hive's planner socket.
import type { SnapshotEntry } from "../../contracts/fs";
import type { MailboxMessage, PolicyMode, WorkerFailureReason, WorkerMessage } from "../../contracts/planner";
import type { WorkerSpawnEvent, WorkerCancelEvent } from "../../contracts/plannerEvents";
import { diffSnapshots, manifestOf, snapshotOf, type Snapshot } from "./snapshotDiff";
import { hasSentinel, instructionFor, taskText, TASKS_FOLDER, withoutControls } from "./taskText";
import { trimmedBuffer, useWorkerOutputStore } from "./workerOutputStore";

export const SETTLE_DELAY_MS = 1500;
export const DEFAULT_TIMEOUT_MS = 600_000;
export const UPLOAD_WAIT_MS = 8000;
export const ENTER_DELAY_MS = 350;

/** Environment names the planner may name; none of them is ever given to a process here. */
const ALLOWED_ENV_NAME = /^QUELLORN_[A-Z0-9_]{1,64}$/;

export const NO_TERMINAL_NOTICE = "No idle Worker terminal — open a Claude Code terminal in this Hive, then run again.";
export const LOST_CONNECTION_NOTICE = "Lost connection to the Vidov — a task result was not delivered.";
export const MESSAGE_NOT_TYPED_NOTICE = "A message for a Worker was not typed: its agent is not running in its terminal.";

export interface ClaimedTerminal {
  ptyId: string;
}

export interface WorkerRunDeps {
  claimIdle(hiveId: string, cli: string, taskId: string): ClaimedTerminal | undefined;
  release(ptyId: string): void;
  /** The hive's working folder, else its folder; null when it has none. */
  hiveFolder(hiveId: string): string | null;
  /** The ids of the agent CLIs this machine knows. */
  registryIds(): Promise<ReadonlySet<string>>;
  policyFor(toolId: string): Promise<PolicyMode>;
  /** The program that has the terminal, or null while its shell waits at the prompt. */
  foreground(ptyId: string): Promise<{ name: string } | null>;
  write(ptyId: string, data: string): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  snapshot(root: string): Promise<SnapshotEntry[]>;
  createDir(path: string): Promise<unknown>;
  writeFile(path: string, content: string): Promise<unknown>;
  send(hiveId: string, message: WorkerMessage): boolean;
  upload(hiveId: string, taskId: string, diff: string, manifest: string): Promise<{ diff_url: string; snapshot_url: string } | null>;
  notice(hiveId: string, text: string): void;
}

interface WorkerRun {
  taskId: string;
  planId: string;
  workerId: string;
  ptyId: string;
  hiveId: string;
  workingDir: string;
  buffer: string;
  preSnapshot: Snapshot | null;
  promptSent: boolean;
  done: boolean;
  unlisten: (() => void) | null;
  timeout: ReturnType<typeof setTimeout> | null;
  settle: ReturnType<typeof setTimeout> | null;
  decoder: TextDecoder;
}

/** The planner's CLI names against this machine's registry ids. */
export function localCliId(plannerCli: string): string {
  return plannerCli === "claude-code" ? "claude" : plannerCli;
}

/** Whether `dir` (relative to the hive's folder, or absolute) stays inside the folder. */
export function staysInside(root: string, dir: string): boolean {
  const base = root.replace(/\/+$/, "");
  const absolute = dir.startsWith("/") ? dir : `${base}/${dir}`;
  const parts: string[] = [];
  for (const part of absolute.split("/")) {
    if (part === "" || part === ".") continue;
    if (part === "..") {
      if (parts.length === 0) return false;
      parts.pop();
    } else parts.push(part);
  }
  const resolved = `/${parts.join("/")}`;
  return resolved === (base === "" ? "/" : base) || resolved.startsWith(`${base}/`);
}

export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  try {
    return JSON.stringify(error) ?? "unknown";
  } catch {
    return "unknown";
  }
}

function outputText(payload: unknown, decoder: TextDecoder): string {
  if (typeof payload === "string") return payload;
  if (payload instanceof Uint8Array) return decoder.decode(payload, { stream: true });
  if (Array.isArray(payload)) return decoder.decode(Uint8Array.from(payload as number[]), { stream: true });
  return "";
}

/** The step's promise, with an exception it throws at once turned into a rejection. */
function attempt<T>(step: () => Promise<T>): Promise<T> {
  return new Promise<T>((resolve) => resolve(step()));
}

type Refusal = { reason: WorkerFailureReason; details: string };

export class WorkerRunController {
  readonly #deps: WorkerRunDeps;
  readonly #runs = new Map<string, WorkerRun>();
  /** Tasks whose spawn is being checked, so that a repeated spawn is ignored meanwhile. */
  readonly #starting = new Set<string>();
  /** Mailbox messages already typed, so that one repeated on the socket is typed once. */
  readonly #typedMessages = new Set<string>();

  constructor(deps: WorkerRunDeps) {
    this.#deps = deps;
  }

  get activeTaskIds(): string[] {
    return [...this.#runs.keys()];
  }

  /** Checks what a planner may not decide for this machine; null when the spawn may go ahead. */
  async #refusal(event: WorkerSpawnEvent, root: string | null): Promise<Refusal | null> {
    const cli = localCliId(event.assignment.cli);
    let known: ReadonlySet<string>;
    try {
      known = await this.#deps.registryIds();
    } catch (error) {
      return { reason: "unknown_cli", details: `the CLI registry cannot be read: ${errorText(error)}` };
    }
    if (!known.has(cli)) return { reason: "unknown_cli", details: `"${event.assignment.cli}" is not an agent CLI of this machine` };
    if (root !== null && !staysInside(root, event.assignment.working_dir)) {
      return { reason: "path_traversal", details: `working folder "${event.assignment.working_dir}" lies outside the Hive` };
    }
    for (const name of Object.keys(event.env ?? {})) {
      if (!ALLOWED_ENV_NAME.test(name)) return { reason: "spawn_failed", details: `environment variable ${name} is not accepted from the Vidov` };
    }
    if (event.parent_worker_id !== undefined) {
      let mode: PolicyMode;
      try {
        mode = await this.#deps.policyFor("spawn_subworker");
      } catch (error) {
        return { reason: "spawn_failed", details: `the spawn_subworker policy cannot be read: ${errorText(error)}` };
      }
      if (mode !== "auto") return { reason: "spawn_failed", details: `the spawn_subworker policy is "${mode}"` };
    }
    return null;
  }

  async onSpawn(event: WorkerSpawnEvent, hiveId: string): Promise<void> {
    const taskId = event.task_id;
    if (this.#runs.has(taskId) || this.#starting.has(taskId)) return;
    const base = { planId: event.plan_id, taskId, workerId: event.assignment.worker_id, hiveId };
    this.#starting.add(taskId);
    let refusal: Refusal | null;
    const root = this.#deps.hiveFolder(hiveId);
    try {
      refusal = await this.#refusal(event, root);
    } finally {
      this.#starting.delete(taskId);
    }
    if (this.#runs.has(taskId)) return;
    if (refusal) {
      this.#deps.notice(hiveId, `Task ${taskId} refused: ${refusal.details}.`);
      this.#reportFailure(base, refusal.reason, refusal.details);
      return;
    }

    const terminal = this.#deps.claimIdle(hiveId, localCliId(event.assignment.cli), taskId);
    if (!terminal) {
      this.#deps.notice(hiveId, NO_TERMINAL_NOTICE);
      this.#reportFailure(base, "spawn_failed", "no idle Worker terminal in this Hive");
      return;
    }
    if (root === null) {
      this.#deps.release(terminal.ptyId);
      this.#reportFailure(base, "spawn_failed", "could not resolve Hive working dir");
      return;
    }

    const run: WorkerRun = {
      ...base,
      ptyId: terminal.ptyId,
      workingDir: root,
      buffer: "",
      preSnapshot: null,
      promptSent: false,
      done: false,
      unlisten: null,
      timeout: null,
      settle: null,
      decoder: new TextDecoder(),
    };
    this.#runs.set(taskId, run);
    useWorkerOutputStore.getState().initWorker({ taskId, workerId: run.workerId, ptyId: run.ptyId, hiveId });

    // The steps before the instruction do not depend on one another, so they run together
    // (one round trip to the backend instead of four); what they answer is then weighed in
    // the order of a run's start: the snapshot, the subscription, the task file, the terminal.
    const text = taskText(event.prompt);
    const [snapshot, subscription, written, program] = await Promise.allSettled([
      attempt(() => this.#deps.snapshot(root)),
      attempt(() => this.#deps.listen(`pty:data:${run.ptyId}`, (payload) => this.#onOutput(run, payload))),
      this.#writeTaskFile(root, taskId, text),
      attempt(() => this.#deps.foreground(run.ptyId)),
    ]);
    if (!this.#alive(run)) {
      if (subscription.status === "fulfilled") subscription.value();
      return;
    }
    if (snapshot.status === "fulfilled") {
      try {
        run.preSnapshot = snapshotOf(snapshot.value);
      } catch {
        // The run goes on; it then reports an empty diff.
      }
    }
    if (subscription.status === "rejected") {
      this.#fail(run, "unknown_error", `listen failed: ${errorText(subscription.reason)}`);
      return;
    }
    run.unlisten = subscription.value;
    run.timeout = setTimeout(() => this.#onTimeout(taskId), event.timeout_ms ?? DEFAULT_TIMEOUT_MS);

    // Text goes to the agent only: typed into a shell at its prompt it would run as commands.
    if (!this.#agentHadTerminal(run, program)) return;
    try {
      await this.#deps.write(run.ptyId, instructionFor(taskId, written.status === "fulfilled" && written.value, text));
    } catch (error) {
      this.#fail(run, "spawn_failed", `pty_write failed: ${errorText(error)}`);
      return;
    }
    setTimeout(() => void this.#sendEnter(run), ENTER_DELAY_MS);
  }

  /**
   * Types a mailbox message addressed to a worker of this hive into that worker's terminal
   * (as one line, without control characters, then Enter), only while the agent has the
   * terminal and no other worker's task runs in it.
   */
  async onMessage(message: MailboxMessage, hiveId: string): Promise<void> {
    const to = message.to_worker_id;
    if (to === null || this.#typedMessages.has(message.id)) return;
    const ptyId = this.#terminalOfWorker(hiveId, to);
    if (ptyId === null) return;
    const text = withoutControls(message.content.replace(/\s*[\r\n]+\s*/g, " ")).trim();
    if (text === "") return;
    this.#typedMessages.add(message.id);
    const agentThere = async () => {
      try {
        return (await this.#deps.foreground(ptyId)) !== null;
      } catch {
        return false;
      }
    };
    if (!(await agentThere())) {
      this.#deps.notice(hiveId, MESSAGE_NOT_TYPED_NOTICE);
      return;
    }
    try {
      await this.#deps.write(ptyId, text);
    } catch {
      return;
    }
    setTimeout(() => {
      void agentThere().then((there) => (there ? this.#deps.write(ptyId, "\r") : undefined)).catch(() => {});
    }, ENTER_DELAY_MS);
  }

  /** The terminal the worker ran in, unless another worker's task holds it now. */
  #terminalOfWorker(hiveId: string, workerId: string): string | null {
    const outputs = Object.values(useWorkerOutputStore.getState().outputs).filter((o) => o.hiveId === hiveId && o.workerId === workerId);
    const ptyId = outputs.at(-1)?.ptyId;
    if (ptyId === undefined) return null;
    const busyWithOther = [...this.#runs.values()].some((run) => run.ptyId === ptyId && run.workerId !== workerId);
    return busyWithOther ? null : ptyId;
  }

  onCancel(event: WorkerCancelEvent): void {
    const run = this.#runs.get(event.task_id);
    if (run) this.#cleanUp(run);
  }

  /** Ends every run without reporting (the controller is going away). */
  dispose(): void {
    for (const run of [...this.#runs.values()]) this.#cleanUp(run);
  }

  #alive(run: WorkerRun): boolean {
    return this.#runs.get(run.taskId) === run;
  }

  /** Writes the task file; false when it could not be written (the whole text is then pasted). */
  async #writeTaskFile(root: string, taskId: string, text: string): Promise<boolean> {
    await attempt(() => this.#deps.createDir(`${root}/${TASKS_FOLDER}`)).catch(() => {});
    try {
      await this.#deps.writeFile(`${root}/${TASKS_FOLDER}/${taskId}.md`, text);
      return true;
    } catch {
      return false;
    }
  }

  async #agentHasTerminal(run: WorkerRun): Promise<boolean> {
    const [program] = await Promise.allSettled([attempt(() => this.#deps.foreground(run.ptyId))]);
    return this.#alive(run) && this.#agentHadTerminal(run, program);
  }

  /** Whether the foreground check found the agent in the terminal; the run fails when not. */
  #agentHadTerminal(run: WorkerRun, program: PromiseSettledResult<{ name: string } | null>): boolean {
    if (program.status === "rejected") {
      this.#fail(run, "spawn_failed", `the terminal cannot be checked: ${errorText(program.reason)}`);
      return false;
    }
    if (program.value === null) {
      this.#fail(run, "cli_not_installed", "the agent CLI is not running in the Worker terminal (its shell is at the prompt)");
      return false;
    }
    return true;
  }

  async #sendEnter(run: WorkerRun): Promise<void> {
    if (!this.#alive(run)) return;
    if (!(await this.#agentHasTerminal(run))) return;
    // Counted from before the key goes out: a quick agent can answer Enter before the
    // write's own answer comes back, and its DONE line must not be lost in between.
    run.buffer = "";
    run.promptSent = true;
    try {
      await this.#deps.write(run.ptyId, "\r");
    } catch {
      // Without the Enter key the run can only end by its time-out.
      run.promptSent = false;
    }
  }

  #onOutput(run: WorkerRun, payload: unknown): void {
    if (!this.#alive(run)) return;
    const text = outputText(payload, run.decoder);
    if (text === "") return;
    run.buffer = trimmedBuffer(run.buffer + text);
    useWorkerOutputStore.getState().appendOutput(run.taskId, text);
    if (!run.promptSent || run.done || !hasSentinel(run.buffer)) return;
    run.done = true;
    // Once the agent has said it is done, the result is reported as done: the time-out
    // no longer races the completion's snapshot and upload.
    if (run.timeout !== null) clearTimeout(run.timeout);
    run.timeout = null;
    run.settle = setTimeout(() => void this.#complete(run), SETTLE_DELAY_MS);
  }

  async #complete(run: WorkerRun): Promise<void> {
    if (!this.#alive(run)) return;
    let summary = { files: 0, additions: 0, deletions: 0 };
    let artifacts: { diff_url: string; snapshot_url: string } | null = null;
    if (run.preSnapshot !== null) {
      try {
        const after = snapshotOf(await this.#deps.snapshot(run.workingDir));
        const diff = diffSnapshots(run.preSnapshot, after);
        summary = diff.summary;
        const upload = this.#deps.upload(run.hiveId, run.taskId, diff.unified_diff, manifestOf(diff));
        let timer: ReturnType<typeof setTimeout> | undefined;
        const late = new Promise<null>((resolve) => (timer = setTimeout(() => resolve(null), UPLOAD_WAIT_MS)));
        artifacts = await Promise.race([upload, late]);
        clearTimeout(timer);
      } catch {
        summary = { files: 0, additions: 0, deletions: 0 };
        artifacts = null;
      }
    }
    if (!this.#alive(run)) return;
    this.#report(run.hiveId, {
      type: "worker.task_done",
      plan_id: run.planId,
      task_id: run.taskId,
      worker_id: run.workerId,
      diff_summary: summary,
      ...(artifacts ? { artifacts } : {}),
      exit_code: 0,
    });
    useWorkerOutputStore.getState().setStatus(run.taskId, "done");
    this.#cleanUp(run);
  }

  #onTimeout(taskId: string): void {
    const run = this.#runs.get(taskId);
    if (run) this.#fail(run, "timeout", "no DONE sentinel within timeout");
  }

  #fail(run: WorkerRun, reason: WorkerFailureReason, details: string): void {
    this.#reportFailure(run, reason, details);
    this.#cleanUp(run);
  }

  #reportFailure(run: { planId: string; taskId: string; workerId: string; hiveId: string }, reason: WorkerFailureReason, details: string): void {
    this.#report(run.hiveId, {
      type: "worker.task_failed",
      plan_id: run.planId,
      task_id: run.taskId,
      worker_id: run.workerId,
      reason,
      details,
    });
    useWorkerOutputStore.getState().setStatus(run.taskId, "failed");
  }

  #report(hiveId: string, message: WorkerMessage): void {
    if (!this.#deps.send(hiveId, message)) this.#deps.notice(hiveId, LOST_CONNECTION_NOTICE);
  }

  #cleanUp(run: WorkerRun): void {
    if (!this.#alive(run)) return;
    if (run.timeout !== null) clearTimeout(run.timeout);
    if (run.settle !== null) clearTimeout(run.settle);
    run.unlisten?.();
    this.#deps.release(run.ptyId);
    this.#runs.delete(run.taskId);
  }
}
