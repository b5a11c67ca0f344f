// Chords brought to one canonical text, and the stroke a key press makes, so that a
// binding and a press can be compared as plain strings.

const MODIFIER_ORDER = ["meta", "ctrl", "alt", "shift"] as const;
type Modifier = (typeof MODIFIER_ORDER)[number];

function modifierOf(word: string, isMac: boolean): Modifier | undefined {
  switch (word) {
    case "mod":
      return isMac ? "meta" : "ctrl";
    case "cmd":
    case "command":
    case "meta":
      return "meta";
    case "ctrl":
    case "control":
      return "ctrl";
    case "alt":
    case "option":
    case "opt":
      return "alt";
    case "shift":
      return "shift";
    default:
      return undefined;
  }
}

function joinStroke(mods: Set<Modifier>, key: string | undefined): string {
  const words: string[] = MODIFIER_ORDER.filter((m) => mods.has(m));
  if (key !== undefined) words.push(key);
  return words.join("+");
}

function canonicalStroke(stroke: string, isMac: boolean): string {
  const mods = new Set<Modifier>();
  let key: string | undefined;
  for (const raw of stroke.split("+")) {
    const word = raw.trim().toLowerCase();
    if (!word) continue;
    const mod = modifierOf(word, isMac);
    if (mod) mods.add(mod);
    else key = word;
  }
  return joinStroke(mods, key);
}

/** "Shift+Mod+k" → "ctrl+shift+k"; "Mod+K  W" → "ctrl+k w"; "Mod + K" stays one stroke. */
export function canonicalChord(chord: string, isMac: boolean): string {
  // White space beside a "+" belongs to the stroke; any other run separates strokes.
  const strokes = chord
    .trim()
    .replace(/\s*\+\s*/g, "+")
    .split(/\s+/)
    .filter((s) => s.length > 0);
  return strokes
    .map((s) => canonicalStroke(s, isMac))
    .filter((s) => s.length > 0)
    .join(" ");
}

export function detectMac(nav: { userAgentData?: { platform?: string }; platform?: string } = navigator as never): boolean {
  const uaPlatform = nav.userAgentData?.platform;
  if (uaPlatform) return uaPlatform.toLowerCase().includes("mac");
  return /mac|iphone|ipad/i.test(nav.platform ?? "");
}

// The unshifted character of the printable keys of a US keyboard, by physical key:
// with Shift held the browser reports the shifted character ("|" for "\"), which no
// chord written as "Mod+Shift+\" would ever match.
const UNSHIFTED_BY_CODE: Record<string, string> = {
  Backslash: "\\", BracketLeft: "[", BracketRight: "]", Semicolon: ";", Quote: "'", Comma: ",", Period: ".",
  Slash: "/", Backquote: "`", Minus: "-", Equal: "=", IntlBackslash: "\\",
  Digit0: "0", Digit1: "1", Digit2: "2", Digit3: "3", Digit4: "4", Digit5: "5", Digit6: "6", Digit7: "7",
  Digit8: "8", Digit9: "9",
};

export interface KeyLike {
  key: string;
  code?: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

function heldModifiers(e: KeyLike): Set<Modifier> {
  const mods = new Set<Modifier>();
  if (e.metaKey) mods.add("meta");
  if (e.ctrlKey) mods.add("ctrl");
  if (e.altKey) mods.add("alt");
  if (e.shiftKey) mods.add("shift");
  return mods;
}

const MODIFIER_KEYS = new Set(["Meta", "Control", "Alt", "Shift"]);

/**
 * The strokes a key press can stand for, the one named by the key value first. A printable
 * key pressed with Shift also stands for its physical key ("ctrl+shift+\" beside "ctrl+shift+|").
 */
export function strokesOfEvent(e: KeyLike): string[] {
  const mods = heldModifiers(e);
  if (MODIFIER_KEYS.has(e.key)) return [joinStroke(mods, undefined)];
  const byKey = joinStroke(mods, e.key.toLowerCase());
  const base = e.shiftKey && e.key.length === 1 && e.code ? UNSHIFTED_BY_CODE[e.code] : undefined;
  if (base === undefined || base === e.key.toLowerCase()) return [byKey];
  return [byKey, joinStroke(mods, base)];
}
