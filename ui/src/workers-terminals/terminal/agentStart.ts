// Starting a worker's agent CLI in a freshly started shell: find which worker slot the
// pane stands for, check its CLI is installed, type its command, and enter the terminal in
// the registry of worker terminals.
import { trimWhiteSpace } from "../../contracts/text";
import { getCliRegistryEntry } from "../cliRegistry";
import { ptyApi, workersApi } from "../workersApi";
import { useTerminalRegistry } from "./terminalRegistry";

/** The worker slot a pane stands for: its CLI, custom command and working folder. */
export interface PaneSlot {
  cli: string;
  custom: string | null;
  workingDir: string | null;
}

export interface AgentPane {
  ptyId: string;
  hiveId: string;
  paneIndex: number | null;
  slot: PaneSlot | null;
}

export type AgentStartResult =
  | { kind: "plain-shell" }
  | { kind: "not-installed"; notice: string }
  | { kind: "started"; command: string }
  | { kind: "gone" };

export function notInstalledNotice(cliId: string): string {
  const text = `[!] "${cliId}" is not installed on this machine. This pane is a plain shell — install ${cliId} to run it here.`;
  return `\r\n\x1b[33m${text}\x1b[0m\r\n`;
}

/** The hive's slot with the pane's index, or null (no such slot, or the slots cannot be read). */
export async function slotOfPane(hiveId: string, paneIndex: number): Promise<PaneSlot | null> {
  let slots;
  try {
    slots = await workersApi.slots(hiveId);
  } catch (error) {
    console.warn("[terminal] hive_list_clis failed", error);
    return null;
  }
  const slot = slots.find((s) => s.slot_index === paneIndex);
  if (!slot || slot.cli_name === "") return null;
  return { cli: slot.cli_name, custom: slot.custom_command ?? null, workingDir: slot.working_dir ?? null };
}

async function commandText(cliId: string, custom: string | null | undefined): Promise<string> {
  const trimmed = trimWhiteSpace(custom ?? "");
  if (trimmed !== "") return trimmed;
  try {
    const binary = (await getCliRegistryEntry(cliId)).detect_binaries[0];
    if (binary) return binary;
  } catch (error) {
    console.warn(`[terminal] registry entry of ${cliId} unavailable`, error);
  }
  return cliId;
}

/** `alive` answers whether the pane is still there; every step after an await checks it. */
export async function startAgentCli(pane: AgentPane, alive: () => boolean): Promise<AgentStartResult> {
  const found = pane.slot;
  if (!found) return { kind: "plain-shell" };

  try {
    const detection = await workersApi.detectOne(found.cli, false);
    if (!alive()) return { kind: "gone" };
    if (detection.status !== "installed") return { kind: "not-installed", notice: notInstalledNotice(found.cli) };
  } catch (error) {
    // Detection is advice: when it cannot answer, the command is typed all the same.
    if (!alive()) return { kind: "gone" };
    console.warn(`[terminal] cli_detect_one ${found.cli} failed`, error);
  }

  const command = await commandText(found.cli, found.custom);
  if (!alive()) return { kind: "gone" };
  await ptyApi.write(pane.ptyId, `${command}\r`).catch((error) => console.warn("[terminal] pty_write failed", error));
  if (!alive()) return { kind: "gone" };
  useTerminalRegistry.getState().register(pane.ptyId, pane.hiveId, pane.paneIndex ?? 0, found.cli);
  return { kind: "started", command };
}
