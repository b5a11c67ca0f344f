// The backend commands of workers, terminals and agent CLIs, as this area calls them:
// answers checked against the contracts' schemas (lists element by element); failures
// reject with the command's failure as is, for the caller to show or log.
import { invoke } from "../contracts/bridge";
import { CliDetectionSchema, CliRegistryEntrySchema, CliRegistryFileSchema, type CliDetection, type CliRegistryEntry, type CliRegistryFile } from "../contracts/cliRegistry";
import { DetectedShellSchema, type DetectedShell } from "../contracts/hives";
import { readList } from "../contracts/listReading";
import {
  ForegroundProgramSchema,
  HiveCliSlotSchema,
  WorkerSlotSchema,
  type ForegroundProgram,
  type HiveCliSlot,
  type WorkerSlot,
  type WorkerSpawnConfig,
} from "../contracts/workers";

const AREA = "terminal";
const utf8 = new TextEncoder();

export interface PtySpawnOptions {
  hive_id: string;
  cmd: string;
  args: string[];
  cwd: string;
  env: Record<string, string>;
  cols: number;
  rows: number;
  flow_control: boolean;
}

export const workersApi = {
  async registryFile(): Promise<CliRegistryFile> {
    return CliRegistryFileSchema.parse(await invoke("cli_registry_get", { id: null }));
  },
  async registryEntry(cliId: string): Promise<CliRegistryEntry> {
    return CliRegistryEntrySchema.parse(await invoke("cli_registry_get", { id: cliId }));
  },
  async detectAll(force: boolean): Promise<CliDetection[]> {
    return readList(CliDetectionSchema, await invoke("cli_detect_all", { force }), { area: AREA, command: "cli_detect_all" });
  },
  async detectOne(cliId: string, force: boolean): Promise<CliDetection> {
    return CliDetectionSchema.parse(await invoke("cli_detect_one", { cliId, force }));
  },
  async detectShells(): Promise<DetectedShell[]> {
    return readList(DetectedShellSchema, await invoke("detect_shells"), { area: AREA, command: "detect_shells" });
  },

  async spawnWorker(hiveId: string, config: WorkerSpawnConfig): Promise<WorkerSlot> {
    return WorkerSlotSchema.parse(await invoke("worker_spawn", { hiveId, config }));
  },
  async removeSlot(slotId: string): Promise<void> {
    await invoke("worker_remove_slot", { slotId });
  },
  /** The hive's stored worker slots, by slot index. */
  async slots(hiveId: string): Promise<HiveCliSlot[]> {
    return readList(HiveCliSlotSchema, await invoke("hive_list_clis", { hiveId }), { area: AREA, command: "hive_list_clis" });
  },
  async registerHiveRoot(hiveId: string, root: string): Promise<void> {
    await invoke("fs_register_hive_root", { hiveId, root });
  },
};

/** One terminal session's commands; the session id is the one `spawn` answered. */
export const ptyApi = {
  async spawn(opts: PtySpawnOptions): Promise<string> {
    const id = await invoke("pty_spawn", { opts });
    if (typeof id !== "string" || id === "") throw new Error("pty_spawn: expected a session id");
    return id;
  },
  write(id: string, data: string | number[]): Promise<unknown> {
    return invoke("pty_write", { id, data: typeof data === "string" ? Array.from(utf8.encode(data)) : data });
  },
  resize(id: string, cols: number, rows: number): Promise<unknown> {
    return invoke("pty_resize", { id, cols, rows });
  },
  /** Tells a paced session that `units` of its output were dealt with. */
  ack(id: string, units: number): Promise<unknown> {
    return invoke("pty_ack", { id, units });
  },
  kill(id: string): Promise<unknown> {
    return invoke("pty_kill", { id });
  },
  /** The program that has the session's terminal, or null while its shell waits at the prompt. */
  async foreground(id: string): Promise<ForegroundProgram> {
    return ForegroundProgramSchema.parse(await invoke("pty_foreground", { id }));
  },
};
