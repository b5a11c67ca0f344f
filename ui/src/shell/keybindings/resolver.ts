// Turns key presses into commands: the focused area picks among bindings of one chord,
// and a chord of two strokes waits up to PENDING_MS for its second.
import { KEYMAP_CONTEXTS, type Keybinding, type KeymapContext } from "../../contracts/keybinding";
import { canonicalChord, strokesOfEvent } from "./chords";

export const PENDING_MS = 1200;

// Presses typed into a text field stay with the field, except these, and the function
// keys and Mod+Shift presses (Ctrl+Shift, Cmd+Shift on a Mac) that neither a field nor
// the code editor uses itself: a find in the hive or a jump to a definition must work
// from the editor.
const TEXT_FIELD_STROKES = new Set(["meta+k", "ctrl+k", "meta+p", "ctrl+p", "meta+shift+q", "ctrl+shift+q"]);
const bothMods = (keys: string[]) => keys.flatMap((k) => [`ctrl+shift+${k}`, `meta+shift+${k}`]);
// Delete line, matching bracket, fold and unfold, select all matches, find previous,
// redo, redo selection, and the selection moves by word, line and document.
export const FIELD_OWNED_STROKES = new Set([
  ...bothMods(["k", "\\", "[", "]", "l", "g", "z", "u", "arrowleft", "arrowright", "arrowup", "arrowdown", "home", "end"]),
  "f3",
  "shift+f3",
]);

/** Whether a stroke is of the kinds that reach the app from a text field when the field does not own it. */
export function passesFieldsByKind(stroke: string, isMac: boolean): boolean {
  const mod = isMac ? "meta" : "ctrl";
  return stroke.startsWith(`${mod}+shift+`) || stroke.startsWith(`${mod}+alt+shift+`) || /(^|\+)f\d{1,2}$/.test(stroke);
}

/** Whether a press in a text field goes to the app; a press that stands for a field's own stroke never does. */
function reachesAppFromField(strokes: readonly string[], isMac: boolean): boolean {
  if (strokes.some((s) => FIELD_OWNED_STROKES.has(s))) return false;
  return strokes.some((s) => TEXT_FIELD_STROKES.has(s) || passesFieldsByKind(s, isMac));
}

export function focusContext(doc: Document): KeymapContext {
  const el = doc.activeElement?.closest("[data-keymap-context]");
  const value = el?.getAttribute("data-keymap-context");
  return (KEYMAP_CONTEXTS as readonly string[]).includes(value ?? "") ? (value as KeymapContext) : "global";
}

// The terminal emulator takes its keys through a hidden text area of its own; the
// terminal is not a text field, and its own bindings ("terminal.focused") and the
// global ones must reach it.
const TERMINAL_INPUT_CLASS = "xterm-helper-textarea";

function isTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.classList.contains(TERMINAL_INPUT_CLASS)) return false;
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target.isContentEditable;
}

export interface ResolverDeps {
  bindings: readonly Keybinding[];
  isMac: boolean;
  hasCommand(id: string): boolean;
  runCommand(id: string): unknown;
  document: Document;
}

/** Installs the capture-phase listener; the returned function removes it and drops a pending stroke. */
export function installKeyResolver(deps: ResolverDeps): () => void {
  const compiled = deps.bindings.map((b) => ({ binding: b, chord: canonicalChord(b.chord, deps.isMac) }));
  let pending: { stroke: string; timer: ReturnType<typeof setTimeout> } | undefined;
  const clearPending = () => {
    if (pending) clearTimeout(pending.timer);
    pending = undefined;
  };

  const onKeyDown = (e: KeyboardEvent) => {
    const strokes = strokesOfEvent(e);
    if (isTextField(e.target) && !reachesAppFromField(strokes, deps.isMac)) return;
    const context = focusContext(deps.document);
    const applying = compiled.filter((c) => !c.binding.when || c.binding.when === "global" || c.binding.when === context);
    const candidates = strokes.map((s) => (pending ? `${pending.stroke} ${s}` : s));

    for (const candidate of candidates) {
      const matches = applying.filter((c) => c.chord === candidate);
      if (matches.length === 0) continue;
      const chosen = matches.find((c) => c.binding.when && c.binding.when !== "global") ?? matches[0]!;
      e.preventDefault();
      e.stopPropagation();
      clearPending();
      const { command, id } = chosen.binding;
      if (deps.hasCommand(command)) void deps.runCommand(command);
      else console.warn(`[keybindings] missing command: ${command} (binding ${id})`);
      return;
    }
    for (const candidate of candidates) {
      if (applying.some((c) => c.chord.startsWith(`${candidate} `))) {
        e.preventDefault();
        e.stopPropagation();
        clearPending();
        pending = { stroke: candidate, timer: setTimeout(() => (pending = undefined), PENDING_MS) };
        return;
      }
    }
    if (e.key === "Escape" || pending) clearPending();
  };

  deps.document.addEventListener("keydown", onKeyDown, true);
  return () => {
    deps.document.removeEventListener("keydown", onKeyDown, true);
    clearPending();
  };
}
