// What a click on a tree row selects: with Shift, every shown row from the focused one to
// the clicked one; with Ctrl (Cmd on a Mac), the clicked row added or taken away; else the
// clicked row alone, and a folder clicked so also opens or closes.
import type { TreeRow } from "./treeRows";

export interface ClickKeys {
  shift: boolean;
  /** Ctrl, or Cmd on a Mac. */
  toggle: boolean;
}

export interface ClickOutcome {
  selection: string[];
  focused: string;
  /** The clicked row is a folder to open or close. */
  toggleFolder: boolean;
}

export function clickOutcome(
  rows: readonly Pick<TreeRow, "path">[],
  selection: readonly string[],
  focused: string | null,
  clicked: Pick<TreeRow, "path" | "isDir">,
  keys: ClickKeys,
): ClickOutcome {
  if (keys.shift && focused !== null) {
    const from = rows.findIndex((r) => r.path === focused);
    const to = rows.findIndex((r) => r.path === clicked.path);
    // A focused row scrolled out of the loaded lists (its folder closed) anchors no range.
    if (from >= 0 && to >= 0) {
      const [a, b] = from < to ? [from, to] : [to, from];
      return { selection: rows.slice(a, b + 1).map((r) => r.path), focused: clicked.path, toggleFolder: false };
    }
  }
  if (keys.toggle) {
    const selected = selection.includes(clicked.path);
    return {
      selection: selected ? selection.filter((p) => p !== clicked.path) : [...selection, clicked.path],
      focused: clicked.path,
      toggleFolder: false,
    };
  }
  return { selection: [clicked.path], focused: clicked.path, toggleFolder: clicked.isDir };
}
