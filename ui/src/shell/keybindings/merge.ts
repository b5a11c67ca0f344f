// The user's bindings over the built-in ones, and reading them from the backend.
import { invoke } from "../../contracts/bridge";
import { KeybindingListSchema, type Keybinding } from "../../contracts/keybinding";
import { BUILTIN_BINDINGS } from "./builtins";

/** Built-ins keep their places (a user binding of the same id takes it); new ids follow in file order. */
export function mergeBindings(builtins: readonly Keybinding[], user: readonly Keybinding[]): Keybinding[] {
  if (user.length === 0) return [...builtins];
  const byId = new Map(user.map((b) => [b.id, b]));
  const builtinIds = new Set(builtins.map((b) => b.id));
  return [...builtins.map((b) => byId.get(b.id) ?? b), ...user.filter((b) => !builtinIds.has(b.id))];
}

/** Reads the user's file and merges it; a failed read or a malformed file leaves the built-ins alone. */
export async function loadBindings(
  read: () => Promise<unknown> = () => invoke("read_user_bindings"),
): Promise<Keybinding[]> {
  let raw: unknown;
  try {
    raw = await read();
  } catch (error) {
    console.warn("[keybindings] failed to load user overrides", error);
    return [...BUILTIN_BINDINGS];
  }
  if (raw === null || raw === undefined) return [...BUILTIN_BINDINGS];
  const parsed = KeybindingListSchema.safeParse(raw);
  if (!parsed.success) {
    console.warn("[keybindings] user override file is malformed, ignoring", parsed.error.issues);
    return [...BUILTIN_BINDINGS];
  }
  return mergeBindings(BUILTIN_BINDINGS, parsed.data);
}
