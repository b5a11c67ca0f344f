// What the add-worker dialog hands over and what worker_spawn answers.
import { z } from "../../contracts/zodSetup";

/** The settings of one new worker; the last three are null when the user left them empty. */
export interface WorkerSpawnConfig {
  cli_id: string;
  model_variant: string | null;
  working_dir: string | null;
  custom_command: string | null;
}

export const WorkerSlotSchema = z.object({
  slot_id: z.string(),
  slot_index: z.int(),
  hive_id: z.string(),
  cli_id: z.string(),
  model_variant: z.string().nullable().optional(),
  working_dir: z.string().nullable().optional(),
  custom_command: z.string().nullable().optional(),
});
export type WorkerSlot = z.infer<typeof WorkerSlotSchema>;
