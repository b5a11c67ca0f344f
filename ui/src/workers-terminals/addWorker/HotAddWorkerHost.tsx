// Mounted once by the main screen: shows the add-worker dialog when asked, and adds
// the worker the user spawned to the hive that is open.
import { useCallback } from "react";
import { getHiveGridApi } from "../../shell/grid/gridRegistry";
import { useOpenHivesStore } from "../../shell/hives/openHivesStore";
import { useToast, type ToastApi } from "../../shell/toast/Toaster";
import { useAddWorkerDialogStore } from "./addWorkerStore";
import { HotAddWorkerModal } from "./HotAddWorkerModal";
import { spawnWorker } from "./spawnWorker";
import type { WorkerSpawnConfig } from "./workerSlot";

/** Spawns into the current hive and tells the user how it went. */
export async function addWorkerToCurrentHive(config: WorkerSpawnConfig, toast: ToastApi["toast"]): Promise<void> {
  const hiveId = useOpenHivesStore.getState().currentHiveId;
  if (!hiveId) {
    toast({ title: "No active Hive", description: "Open or create a Hive before adding a CLI worker.", variant: "warning" });
    return;
  }
  const api = getHiveGridApi(hiveId);
  if (!api) {
    toast({ title: "Hive not ready", description: "The Hive's pane layout hasn't initialised — try again in a moment.", variant: "warning" });
    return;
  }
  const result = await spawnWorker(hiveId, config, api);
  if (result.ok) {
    toast({ title: "Worker added", description: `${config.cli_id} ready in slot ${result.slot.slot_index + 1}.`, variant: "success" });
  } else {
    toast({ title: "Couldn't spawn worker", description: result.error, variant: "error" });
  }
}

export function HotAddWorkerHost() {
  const { toast } = useToast();
  const open = useAddWorkerDialogStore((s) => s.open);
  const initialCliId = useAddWorkerDialogStore((s) => s.initialCliId);
  const onSpawn = useCallback(
    (config: WorkerSpawnConfig) => {
      useAddWorkerDialogStore.getState().spawn(config);
      void addWorkerToCurrentHive(config, toast);
    },
    [toast],
  );
  const onCancel = useCallback(() => useAddWorkerDialogStore.getState().cancel(), []);
  return <HotAddWorkerModal open={open} initialCliId={initialCliId} onSpawn={onSpawn} onCancel={onCancel} />;
}
