// The user's bindings over the built-in ones, and reading them from the backend.
import { KeybindingSchema, type Keybinding } from "../../contracts/keybinding";
import { readList } from "../../contracts/listReading";
import { shellApi } from "../shellApi";
import { BUILTIN_BINDINGS } from "./builtins";

/** Built-ins keep their places (a user binding of the same id takes it); new ids follow in file order. */
export function mergeBindings(builtins: readonly Keybinding[], user: readonly Keybinding[]): Keybinding[] {
  if (user.length === 0) return [...builtins];
  const byId = new Map(user.map((b) => [b.id, b]));
  const builtinIds = new Set(builtins.map((b) => b.id));
  return [...builtins.map((b) => byId.get(b.id) ?? b), ...user.filter((b) => !builtinIds.has(b.id))];
}

/**
 * Reads the user's file and merges it; a failed read or a file that is no list leaves the
 * built-ins alone, and a binding this page cannot use is logged and left out on its own.
 */
export async function loadBindings(
  read: () => Promise<unknown> = shellApi.readUserBindings,
): Promise<Keybinding[]> {
  let raw: unknown;
  try {
    raw = await read();
  } catch (error) {
    console.warn("[keybindings] failed to load user overrides", error);
    return [...BUILTIN_BINDINGS];
  }
  if (raw === null || raw === undefined) return [...BUILTIN_BINDINGS];
  if (!Array.isArray(raw)) {
    console.warn("[keybindings] user override file is malformed, ignoring", raw);
    return [...BUILTIN_BINDINGS];
  }
  return mergeBindings(BUILTIN_BINDINGS, readList(KeybindingSchema, raw, { area: "keybindings", command: "read_user_bindings" }));
}
