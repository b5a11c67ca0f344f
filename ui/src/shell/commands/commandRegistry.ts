// Every keyboard-reachable action of the page, by id: the key bindings and the
// palette both run commands from here.
import { create } from "zustand";
import { usePaletteStore } from "../paletteStore";

export type CommandCategory = "hive" | "queen" | "panes" | "settings" | "account";

export interface Command {
  id: string;
  label: string;
  category: CommandCategory;
  shortcut?: string;
  run: () => unknown;
}

interface RegistryState {
  commands: Map<string, Command>;
  register(command: Command): () => void;
  unregister(id: string): void;
  openPalette(): void;
  closePalette(): void;
  togglePalette(): void;
  /** False, with nothing run, when the id is not registered; a failing command's error is passed on. */
  runCommand(id: string): Promise<boolean>;
}

export const useCommandRegistry = create<RegistryState>()((set, get) => ({
  commands: new Map(),
  register(command) {
    // Map.set on an existing key keeps its place, so a replaced command stays where it was.
    set((s) => ({ commands: new Map(s.commands).set(command.id, command) }));
    return () => get().unregister(command.id);
  },
  unregister(id) {
    if (!get().commands.has(id)) return;
    set((s) => {
      const commands = new Map(s.commands);
      commands.delete(id);
      return { commands };
    });
  },
  // The title bar's button shares the palette's open state through its own store.
  openPalette: () => usePaletteStore.getState().setOpen(true),
  closePalette: () => usePaletteStore.getState().setOpen(false),
  togglePalette: () => usePaletteStore.getState().toggle(),
  async runCommand(id) {
    const command = get().commands.get(id);
    if (!command) return false;
    await command.run();
    return true;
  },
}));
