// The terminal views now on screen, by session id, for the automation hooks to read.
import type { TerminalEmulator } from "./emulator";
import type { PtyStreamBinding } from "./bindPtyStream";

export interface LiveTerminal {
  ptyId: string;
  hiveId: string;
  paneIndex: number | null;
  paneId?: string;
  emulator: TerminalEmulator;
  binding: PtyStreamBinding;
}

export const liveTerminals = new Map<string, LiveTerminal>();
