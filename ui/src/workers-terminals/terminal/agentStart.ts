// Starting a worker's agent CLI in a freshly started shell: find which CLI the pane
// stands for, check it is installed, type its command, and enter the terminal in the
// registry of worker terminals.
import { invoke } from "../../contracts/bridge";
import { getCliRegistryEntry } from "../cliRegistry";
import { detectCli } from "./cliLookup";
import { trimWhiteSpace } from "./errorText";
import { useTerminalRegistry } from "./terminalRegistry";

export interface AgentPane {
  ptyId: string;
  hiveId: string;
  paneIndex: number;
  cliId?: string;
  customCommand?: string | null;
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

async function slotOfPane(hiveId: string, paneIndex: number): Promise<{ cli: string; custom: string | null } | null> {
  let slots: unknown;
  try {
    slots = await invoke("hive_list_clis", { hiveId });
  } catch (error) {
    console.warn("[terminal] hive_list_clis failed", error);
    return null;
  }
  if (!Array.isArray(slots)) return null;
  const slot = slots.find((s) => typeof s === "object" && s !== null && (s as { slot_index?: unknown }).slot_index === paneIndex) as
    | { cli_name?: unknown; custom_command?: unknown }
    | undefined;
  if (!slot || typeof slot.cli_name !== "string" || slot.cli_name === "") return null;
  return { cli: slot.cli_name, custom: typeof slot.custom_command === "string" ? slot.custom_command : null };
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
  const found = pane.cliId ? { cli: pane.cliId, custom: pane.customCommand ?? null } : await slotOfPane(pane.hiveId, pane.paneIndex);
  if (!alive()) return { kind: "gone" };
  if (!found) return { kind: "plain-shell" };

  try {
    const detection = await detectCli(found.cli, false);
    if (!alive()) return { kind: "gone" };
    if (detection.status !== "installed") return { kind: "not-installed", notice: notInstalledNotice(found.cli) };
  } catch (error) {
    // Detection is advice: when it cannot answer, the command is typed all the same.
    if (!alive()) return { kind: "gone" };
    console.warn(`[terminal] cli_detect_one ${found.cli} failed`, error);
  }

  const command = await commandText(found.cli, found.custom);
  if (!alive()) return { kind: "gone" };
  const data = Array.from(new TextEncoder().encode(`${command}\r`));
  await invoke("pty_write", { id: pane.ptyId, data }).catch((error) => console.warn("[terminal] pty_write failed", error));
  if (!alive()) return { kind: "gone" };
  useTerminalRegistry.getState().register(pane.ptyId, pane.hiveId, pane.paneIndex, found.cli);
  return { kind: "started", command };
}
