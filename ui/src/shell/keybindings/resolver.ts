// Turns key presses into commands: the focused area picks among bindings of one chord,
// and a chord of two strokes waits up to PENDING_MS for its second.
import { KEYMAP_CONTEXTS, type Keybinding, type KeymapContext } from "../../contracts/keybinding";
import { canonicalChord, strokesOfEvent } from "./chords";

export const PENDING_MS = 1200;

// Presses typed into a text field stay with the field, except these.
const TEXT_FIELD_STROKES = new Set(["meta+k", "ctrl+k", "meta+shift+q", "ctrl+shift+q"]);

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
    if (isTextField(e.target) && !strokes.some((s) => TEXT_FIELD_STROKES.has(s))) return;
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
