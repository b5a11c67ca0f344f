// The palette's display of a shortcut text for this platform: "Cmd+Shift+Q" reads
// "Ctrl+Shift+Q" on Linux and "⌘⇧Q" on a Mac.
import { detectMac } from "../keybindings/chords";

const SYMBOLS: Record<string, string> = { "⌘": "mod", "⇧": "shift", "⌥": "alt", "⌃": "ctrl" };

const ARROWS: Record<string, string> = { arrowup: "↑", arrowdown: "↓", arrowleft: "←", arrowright: "→" };

const MAC: Record<string, string> = {
  mod: "⌘", cmd: "⌘", command: "⌘", meta: "⌘", shift: "⇧", alt: "⌥", option: "⌥", opt: "⌥", ctrl: "⌃", control: "⌃",
  enter: "↵", return: "↵", escape: "Esc", esc: "Esc", backspace: "⌫", delete: "⌦", tab: "⇥", space: "Space", ...ARROWS,
};

// The Meta key of a Linux keyboard is the one desktops call Super.
const OTHER: Record<string, string> = {
  mod: "Ctrl", cmd: "Ctrl", command: "Ctrl", meta: "Super", shift: "Shift", alt: "Alt", option: "Alt", opt: "Alt",
  ctrl: "Ctrl", control: "Ctrl", enter: "Enter", return: "Enter", escape: "Esc", esc: "Esc", backspace: "Backspace",
  delete: "Del", tab: "Tab", space: "Space", ...ARROWS,
};

export function displayShortcut(text: string, isMac: boolean): string {
  const parts = /[⌘⇧⌥⌃]/.test(text)
    ? text
        .split(/([⌘⇧⌥⌃])/)
        .filter((p) => p !== "")
        .map((p) => SYMBOLS[p] ?? p)
    : text.split(/\s*\+\s*/).filter((p) => p !== "");
  const table = isMac ? MAC : OTHER;
  const mapped = parts.map((p) => table[p.toLowerCase()] ?? (p.length === 1 ? p.toUpperCase() : p));
  return mapped.join(isMac ? "" : "+");
}

/** A shortcut as this platform names its keys ("Mod+Shift+A": "Ctrl+Shift+A" here, "⌘⇧A" on a Mac). */
export const platformShortcut = (text: string): string => displayShortcut(text, detectMac());
