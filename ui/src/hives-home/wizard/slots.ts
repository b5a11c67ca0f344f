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

/** Why "Launch Hive" is not available yet, or null when it is: every pane needs its agent, and the hive a name. */
export function launchBlocker(terminalCount: number, slotCount: number, hiveName: string): string | null {
  const panes = (n: number) => `${n} pane${n === 1 ? "" : "s"}`;
  if (terminalCount === 0) return "Choose a layout first.";
  if (slotCount < terminalCount) return `Give every pane an agent (${slotCount} of ${terminalCount} chosen).`;
  if (slotCount > terminalCount) return `${slotCount} agents for ${panes(terminalCount)}: remove ${slotCount - terminalCount}.`;
  if (hiveName.trim() === "") return "Name the hive.";
  return null;
}

export function isLaunchable(terminalCount: number, slotCount: number, hiveName: string): boolean {
  return launchBlocker(terminalCount, slotCount, hiveName) === null;
}

export type SlotChanges = Partial<Pick<WizardSlot, "cli_id" | "model_variant" | "working_dir" | "custom_command">>;

/** One more slot of a CLI while panes are left, or its last slot less. */
export function bumpSlots(slots: WizardSlot[], cliId: string, delta: 1 | -1, total: number): WizardSlot[] {
  if (delta === 1) {
    const ofCli = slots.filter((s) => s.cli_id === cliId).length;
    if (ofCli + 1 > total || slots.length >= total) return slots;
    return [...slots, { cli_id: cliId }];
  }
  const at = slots.map((s) => s.cli_id).lastIndexOf(cliId);
  return at < 0 ? slots : slots.filter((_, i) => i !== at);
}

/** A custom command belongs to the CLI: every slot of it gets the text, an empty one clears it. */
export function withCustomCommand(slots: WizardSlot[], cliId: string, text: string): WizardSlot[] {
  return slots.map((s) => (s.cli_id === cliId ? { ...s, custom_command: text === "" ? null : text } : s));
}
