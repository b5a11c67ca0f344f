// Agent-CLI worker slots as `worker_spawn` answers them.
import { z } from "./zodSetup";

export const WorkerSlotSchema = z.object({
  slot_id: z.string(),
  slot_index: z.int(),
  hive_id: z.string(),
  // Any text: the backend has already checked the id against its registry.
  cli_id: z.string(),
  model_variant: z.string().nullish(),
  working_dir: z.string().nullish(),
  custom_command: z.string().nullish(),
});
export type WorkerSlot = z.infer<typeof WorkerSlotSchema>;

/** The `config` argument of `worker_spawn`. */
export const WorkerSpawnConfigSchema = z.object({
  cli_id: z.string().min(1),
  model_variant: z.string().nullish(),
  working_dir: z.string().nullish(),
  custom_command: z.string().nullish(),
});
export type WorkerSpawnConfig = z.infer<typeof WorkerSpawnConfigSchema>;
