// The terminal views now on screen, by session id, for the automation hooks to read.
import type { TerminalEmulator } from "./emulator";
import type { PtyStreamBinding } from "./bindPtyStream";

export interface LiveTerminal {
  ptyId: string;
  hiveId: string;
  paneIndex: number | null;
  /** The grid panel the terminal is shown in, when the grid knows it. */
  paneId?: string;
  emulator: TerminalEmulator;
  binding: PtyStreamBinding;
}

export const liveTerminals = new Map<string, LiveTerminal>();
