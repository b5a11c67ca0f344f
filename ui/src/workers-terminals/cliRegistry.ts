// The agent CLI registry, read once per page and kept, and the detections of this machine.
import { invoke } from "../contracts/bridge";
import { z } from "../contracts/zodSetup";

export const CLI_IDS = ["claude", "codex", "opencode", "aider", "cline", "goose", "cursor"] as const;

export const CliRegistryEntrySchema = z.object({
  id: z.string().min(1),
  display_name: z.string().min(1),
  detect_binaries: z.array(z.string().min(1)).min(1),
  supported_models: z.array(z.string()),
  homepage_url: z.string(),
  install_hint: z.unknown(),
});
export type CliRegistryEntry = z.infer<typeof CliRegistryEntrySchema>;

const RegistrySchema = z.object({ entries: z.array(CliRegistryEntrySchema) });

export const CliDetectionSchema = z.object({
  cli_id: z.string(),
  display_name: z.string(),
  status: z.string(),
  binary_path: z.string().nullable(),
  version: z.string().nullable(),
  source: z.string().nullable(),
  detected_at: z.int(),
});
export type CliDetection = z.infer<typeof CliDetectionSchema>;

let cached: Promise<CliRegistryEntry[]> | null = null;

/** The whole registry; later calls share the first answer unless `force` asks again. A failure is not kept. */
export function getCliRegistry(force = false): Promise<CliRegistryEntry[]> {
  if (!cached || force) {
    const loading = invoke("cli_registry_get", { id: null }).then((value) => RegistrySchema.parse(value).entries);
    cached = loading;
    loading.catch(() => {
      if (cached === loading) cached = null;
    });
  }
  return cached;
}

export function forgetCliRegistry(): void {
  cached = null;
}

export async function detectAllClis(force = false): Promise<CliDetection[]> {
  return z.array(CliDetectionSchema).parse(await invoke("cli_detect_all", { force }));
}

/** Registry ids, in registry order, that this machine has installed. */
export function installedIds(registry: CliRegistryEntry[], detections: CliDetection[]): string[] {
  const installed = new Set(detections.filter((d) => d.status === "installed").map((d) => d.cli_id));
  return registry.map((e) => e.id).filter((id) => installed.has(id));
}
