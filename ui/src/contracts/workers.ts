// Agent-CLI worker slots as `worker_spawn` and `hive_list_clis` answer them.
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

/** An element of `hive_list_clis`: one stored worker slot of a hive. */
export const HiveCliSlotSchema = z.object({
  id: z.string(),
  hive_id: z.string(),
  slot_index: z.int(),
  cli_name: z.string(),
  model_variant: z.string().nullish(),
  working_dir: z.string().nullish(),
  custom_command: z.string().nullish(),
});
export type HiveCliSlot = z.infer<typeof HiveCliSlotSchema>;

/**
 * `pty_foreground`: the program that has a terminal session's keyboard, or null while
 * its shell waits at the prompt. `name` is the command name of the program's process
 * group (empty when none of its processes is left).
 */
export const ForegroundProgramSchema = z
  .object({
    pgid: z.int().positive(),
    name: z.string(),
  })
  .nullable();
export type ForegroundProgram = z.infer<typeof ForegroundProgramSchema>;
