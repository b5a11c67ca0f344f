// Filling the wizard's worker slots from the installed CLIs or a room preset's distribution.

export interface WizardSlot {
  cli_id: string;
  model_variant?: string | null;
  working_dir?: string | null;
  custom_command?: string | null;
}

export type QuickFillMode = "enable-all" | "one-of-each" | "split-evenly";

export function quickFill(mode: QuickFillMode, installed: string[], total: number): WizardSlot[] {
  if (installed.length === 0 || total <= 0) return [];
  if (mode === "one-of-each") return installed.slice(0, total).map((cli_id) => ({ cli_id }));
  return Array.from({ length: total }, (_, i) => ({ cli_id: installed[i % installed.length]! }));
}

/** A room preset's distribution in order, cut at the layout's pane count. */
export function distributeSlots(distribution: { cli_id: string; count: number }[], total: number): WizardSlot[] {
  const slots: WizardSlot[] = [];
  for (const entry of distribution) {
    for (let i = 0; i < entry.count; i++) {
      if (slots.length >= total) return slots;
      slots.push({ cli_id: entry.cli_id });
    }
  }
  return slots;
}

export function isLaunchable(terminalCount: number, slotCount: number, hiveName: string): boolean {
  return terminalCount !== 0 && slotCount === terminalCount && hiveName.trim() !== "";
}
