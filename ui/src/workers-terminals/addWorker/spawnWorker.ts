// Adding a worker to a running hive: the backend stores its slot, then the hive's grid
// gets a terminal pane for it. A slot that got no pane is removed again, so the hive
// never keeps a worker the user cannot see.
import type { DockviewApi } from "dockview";
import { errorText } from "../../contracts/errorText";
import type { WorkerSlot } from "../../contracts/workers";
import { appBus } from "../../shell/appBus";
import { workersApi } from "../workersApi";
import type { WorkerSpawnConfig } from "./workerSlot";

const SHORT_NAMES: Record<string, string> = {
  claude: "Claude",
  codex: "Codex",
  opencode: "OpenCode",
  aider: "Aider",
  cline: "Cline",
  goose: "Goose",
  cursor: "Cursor",
};

/** "Claude 3" for the claude slot at index 2; an unknown CLI keeps its id. */
export function workerPaneTitle(cliId: string, slotIndex: number): string {
  return `${SHORT_NAMES[cliId] ?? cliId} ${slotIndex + 1}`;
}

export const workerPaneId = (hiveId: string, slotId: string): string => `${hiveId}:worker:${slotId}`;

/** The text the user sees for a failed spawn, whatever shape the failure came in. */
export const spawnErrorText = (failure: unknown): string => errorText(failure, "Unknown error spawning worker");

export type WorkerGridApi = Pick<DockviewApi, "addPanel" | "activePanel">;

export type SpawnWorkerResult =
  | { ok: true; slot: WorkerSlot; paneId: string }
  | { ok: false; error: string; rolledBackSlotId?: string };

export async function spawnWorker(hiveId: string, config: WorkerSpawnConfig, api: WorkerGridApi): Promise<SpawnWorkerResult> {
  let slot: WorkerSlot;
  try {
    slot = await workersApi.spawnWorker(hiveId, config);
  } catch (failure) {
    const error = spawnErrorText(failure);
    appBus.emit("worker:spawn_failed", { hiveId, config, error });
    return { ok: false, error };
  }

  const paneId = workerPaneId(hiveId, slot.slot_id);
  try {
    const active = api.activePanel;
    api.addPanel({
      id: paneId,
      component: "terminal",
      title: workerPaneTitle(slot.cli_id, slot.slot_index),
      params: {
        hiveId,
        slotId: slot.slot_id,
        slotIndex: slot.slot_index,
        cliId: slot.cli_id,
        modelVariant: slot.model_variant ?? null,
        customCommand: slot.custom_command ?? null,
        workingDir: slot.working_dir ?? null,
      },
      ...(active ? { position: { referencePanel: active.id, direction: "right" } } : {}),
    });
  } catch (failure) {
    void workersApi.removeSlot(slot.slot_id).catch(() => {});
    const error = spawnErrorText(failure);
    appBus.emit("worker:spawn_failed", { hiveId, config, error, slotId: slot.slot_id });
    return { ok: false, error, rolledBackSlotId: slot.slot_id };
  }

  appBus.emit("worker:spawned", { hiveId, slot, paneId });
  return { ok: true, slot, paneId };
}
