// The new-hive wizard's draft: the page's own record, stored by the backend as opaque
// text (`wizard_draft_save`) and checked here when it is read back.
import { z } from "./zodSetup";
import { KNOWN_CLI_IDS } from "./cliRegistry";
import { HIVE_COLOR_PATTERN } from "./hives";
import { WizardLayoutTreeSchema } from "./layoutTree";

/** The wizard's own limit; the backend allows longer hive names. */
export const WIZARD_HIVE_NAME_MAX = 48;

export const FOLDER_SOURCES = ["browse", "recent", "bookmark", "git-clone"] as const;
export const LAYOUT_SOURCES = ["grid-preset", "custom", "recent", "room-preset"] as const;

export const WizardSlotSchema = z.object({
  cli_id: z.enum(KNOWN_CLI_IDS),
  model_variant: z.string().nullish(),
  working_dir: z.string().nullish(),
  custom_command: z.string().nullish(),
});

export const WizardDraftSchema = z.object({
  step: z.int().min(1).max(3),
  step1: z.object({
    folder_path: z.string().nullable(),
    source: z.enum(FOLDER_SOURCES).nullable(),
    init_vrask_memory: z.boolean(),
    validation: z.discriminatedUnion("status", [
      z.object({ status: z.literal("idle") }),
      z.object({ status: z.literal("validating") }),
      z.object({ status: z.literal("ok"), canonical_path: z.string(), basename: z.string() }),
      z.object({ status: z.literal("error"), code: z.string(), message: z.string() }),
    ]),
  }),
  step2: z
    .object({
      layout_json: WizardLayoutTreeSchema.nullable(),
      source: z.enum(LAYOUT_SOURCES).nullable(),
      selected_room_preset_id: z.string().nullable(),
      terminal_count: z.int().min(0),
    })
    .optional(),
  step3: z
    .object({
      slots: z.array(WizardSlotSchema),
      hive_name: z.string().max(WIZARD_HIVE_NAME_MAX),
      hive_color: z.string().regex(HIVE_COLOR_PATTERN),
    })
    .optional(),
});
export type WizardDraft = z.infer<typeof WizardDraftSchema>;
