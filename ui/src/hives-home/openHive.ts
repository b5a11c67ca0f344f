// Bringing a hive back from the home screen or the palette: its folder must still exist,
// and the user hears which of its agent CLIs this machine lacks.
import { invoke } from "../contracts/bridge";
import { z } from "../contracts/zodSetup";
import { useOpenHivesStore, type OpenHive } from "../shell/hives/openHivesStore";
import type { ToastSink } from "../shell/toast/toastSink";
import { CliDetectionSchema } from "../contracts/cliRegistry";
import { FolderValidationSchema, type FolderValidation } from "../contracts/hives";

export const HIVE_OPENED_EVENT = "hive:opened";

export interface OpenHiveOptions {
  toast?: ToastSink;
  folderCheck?: (path: string) => Promise<unknown>;
  detector?: () => Promise<unknown>;
}

export type OpenHiveAnswer =
  | { status: "opened"; hive: OpenHive; missingClis: string[] }
  | { status: "not_found"; hive: null; missingClis: [] }
  | { status: "folder_missing"; hive: OpenHive; missingClis: []; validation: FolderValidation | null };

const DetectionsSchema = z.array(CliDetectionSchema);
const SlotsSchema = z.array(z.object({ cli_name: z.string() }));

export function dispatchHiveOpened(hiveId: string): void {
  window.dispatchEvent(new CustomEvent(HIVE_OPENED_EVENT, { detail: { hive_id: hiveId } }));
}

async function orNull(run: () => Promise<unknown>): Promise<unknown> {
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
    dispatchHiveOpened(id);
    return { status: "opened", hive: listed, missingClis: [] };
  }
  const hive = await store.resume(id);
  if (!hive) {
    options.toast?.({ title: "Hive not found", description: "This Hive may have been archived or removed.", variant: "error" });
    return { status: "not_found", hive: null, missingClis: [] };
  }
  const folderCheck = options.folderCheck ?? ((path: string) => invoke("folder_validate", { path }));
  const checked = FolderValidationSchema.safeParse(await orNull(() => folderCheck(hive.path)));
  const validation = checked.success ? checked.data : null;
  if (!validation || validation.status !== "ok") {
    useOpenHivesStore.getState().dropMissing(id);
    return { status: "folder_missing", hive, missingClis: [], validation };
  }
  const detector = options.detector ?? (() => invoke("cli_detect_all", { force: true }));
  const detections = DetectionsSchema.safeParse(await orNull(detector));
  const installed = new Set(detections.success ? detections.data.filter((d) => d.status === "installed").map((d) => d.cli_id) : []);
  const slots = SlotsSchema.safeParse(await orNull(() => invoke("hive_list_clis", { hiveId: id })));
  const missingClis = missingClisOf(slots.success ? slots.data : [], installed);
  if (missingClis.length > 0) {
    options.toast?.({
      title: "Some workers are unavailable",
      description: `Not detected on this machine: ${missingClis.join(", ")}`,
      variant: "warning",
    });
  }
  invoke("recent_hives_add", {
    input: { hive_id: id, path: hive.path, name: hive.name, color: hive.color, layout_json: hive.layoutJson, cli_distribution_json: null },
  }).catch(() => undefined);
  dispatchHiveOpened(id);
  return { status: "opened", hive, missingClis };
}
