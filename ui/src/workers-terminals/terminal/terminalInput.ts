// The pane's own handling of keys and the mouse wheel, ahead of the emulator's.
import type { TerminalEmulator } from "./emulator";

export interface KeyActions {
  isMac: boolean;
  openSearch(): void;
  sendInterrupt(): void;
  readClipboard(): Promise<string>;
  writeClipboard(text: string): Promise<void>;
}

/** Answers true when the emulator should handle the key itself. */
export function handleTerminalKey(event: KeyboardEvent, emulator: TerminalEmulator, actions: KeyActions): boolean {
  const mod = actions.isMac ? event.metaKey : event.ctrlKey;
  if (!mod) return true;
  const key = event.key.toLowerCase();
  // The emulator sees keydown, keypress and keyup; a key taken here is taken in all of them,
  // and acted on once.
  const act = event.type === "keydown";
  const consume = () => {
    event.preventDefault();
    return false;
  };

  if (key === "f") {
    if (act) actions.openSearch();
    return consume();
  }
  if (key === "c") {
    if (emulator.hasSelection()) {
      const text = emulator.getSelection();
      if (act && text !== "") void actions.writeClipboard(text).catch((error) => console.warn("[terminal] copy failed", error));
      return consume();
    }
    if (actions.isMac) {
      if (act) actions.sendInterrupt();
      return consume();
    }
    return true;
  }
  if (key === "v") {
    if (act) {
      void actions
        .readClipboard()
        .then((text) => {
          if (text !== "") emulator.paste(text);
        })
        .catch((error) => console.warn("[terminal] paste failed", error));
    }
    return consume();
  }
  return true;
}

export const PIXELS_PER_LINE = 18;

/** In the normal screen the wheel scrolls the scrollback by lines; answers false when it did. */
export function handleTerminalWheel(event: WheelEvent, emulator: TerminalEmulator): boolean {
  if (emulator.isAlternateScreen() || event.deltaY === 0) return true;
  const raw = event.deltaMode === WheelEvent.DOM_DELTA_LINE ? event.deltaY : event.deltaY / PIXELS_PER_LINE;
  const lines = Math.sign(event.deltaY) * Math.max(1, Math.abs(Math.round(raw)));
  emulator.scrollLines(lines);
  event.preventDefault();
  return false;
}
