// This machine's detection of one agent CLI, checked against its schema; a call that
// fails or answers something else rejects.
import { invoke } from "../../contracts/bridge";
import { CliDetectionSchema, type CliDetection } from "../cliRegistry";

export async function detectCli(cliId: string, force = false): Promise<CliDetection> {
  return CliDetectionSchema.parse(await invoke("cli_detect_one", { cliId, force }));
}
