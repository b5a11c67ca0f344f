// The key-binding record of "keybindings.json", as `read_user_bindings` answers it.
import { z } from "./zodSetup";

export const KEYMAP_CONTEXTS = ["global", "terminal.focused", "editor.focused", "drawer.open", "hive.focused"] as const;
export type KeymapContext = (typeof KEYMAP_CONTEXTS)[number];

export const KeybindingSchema = z.object({
  id: z.string().min(1),
  command: z.string().min(1),
  chord: z.string().min(1),
  // The backend stores any text here; the page only knows its five contexts.
  when: z.enum(KEYMAP_CONTEXTS).nullish().transform((w) => w ?? undefined),
});

export type Keybinding = { id: string; command: string; chord: string; when?: KeymapContext };

export const KeybindingListSchema = z.array(KeybindingSchema);
