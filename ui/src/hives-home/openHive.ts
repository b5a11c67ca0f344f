// Bringing a hive back from the home screen or the palette: its folder must still exist,
// and the user hears which of its agent CLIs this machine lacks.
import type { CliDetection } from "../contracts/cliRegistry";
import type { FolderValidation } from "../contracts/hives";
import { appBus } from "../shell/appBus";
import { useOpenHivesStore, type OpenHive } from "../shell/hives/openHivesStore";
import type { ToastSink } from "../shell/toast/toastSink";
import { workersApi } from "../workers-terminals/workersApi";
import { hivesApi } from "./hivesApi";

export interface OpenHiveOptions {
  toast?: ToastSink;
  /** The folder's check: null for an answer that fails its schema. */
  folderCheck?: (path: string) => Promise<FolderValidation | null>;
  detector?: () => Promise<CliDetection[]>;
}

export type OpenHiveAnswer =
  | { status: "opened"; hive: OpenHive; missingClis: string[] }
  | { status: "not_found"; hive: null; missingClis: [] }
  | { status: "folder_missing"; hive: OpenHive; missingClis: []; validation: FolderValidation | null };

async function orNull<T>(run: () => Promise<T>): Promise<T | null> {
  try {
    return await run();
  } catch (error) {
    console.error("[hives] open hive step failed", error);
    return null;
  }
}

/** Distinct CLI names of the slots, in slot order, that are not installed. */
export function missingClisOf(slots: { cli_name: string }[], installed: Set<string>): string[] {
  const missing: string[] = [];
  for (const slot of slots) if (!installed.has(slot.cli_name) && !missing.includes(slot.cli_name)) missing.push(slot.cli_name);
  return missing;
}

export async function openHiveById(id: string, options: OpenHiveOptions = {}): Promise<OpenHiveAnswer> {
  const store = useOpenHivesStore.getState();
  const listed = store.hives.find((h) => h.id === id);
  if (listed) {
    store.activate(id);
    appBus.emit("hive.opened", { hiveId: id });
    return { status: "opened", hive: listed, missingClis: [] };
  }
  const hive = await store.resume(id);
  if (!hive) {
    options.toast?.({ title: "Hive not found", description: "This Hive may have been archived or removed.", variant: "error" });
    return { status: "not_found", hive: null, missingClis: [] };
  }
  const folderCheck = options.folderCheck ?? hivesApi.validateFolder;
  const validation = await orNull(() => folderCheck(hive.path));
  if (!validation || validation.status !== "ok") {
    useOpenHivesStore.getState().dropMissing(id);
    return { status: "folder_missing", hive, missingClis: [], validation };
  }
  const detector = options.detector ?? (() => workersApi.detectAll(true));
  const detections = (await orNull(detector)) ?? [];
  const installed = new Set(detections.filter((d) => d.status === "installed").map((d) => d.cli_id));
  const slots = (await orNull(() => workersApi.slots(id))) ?? [];
  const missingClis = missingClisOf(slots, installed);
  if (missingClis.length > 0) {
    options.toast?.({
      title: "Some workers are unavailable",
      description: `Not detected on this machine: ${missingClis.join(", ")}`,
      variant: "warning",
    });
  }
  void hivesApi.addRecent({ hive_id: id, path: hive.path, name: hive.name, color: hive.color, layout_json: hive.layoutJson, cli_distribution_json: null });
  appBus.emit("hive.opened", { hiveId: id });
  return { status: "opened", hive, missingClis };
}
