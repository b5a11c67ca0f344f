// How every list answer of the backend is read: element by element, so that one stored
// row the page's schema refuses (a name the backend let grow too long, a value written by
// another version) is logged and left out while every other row is still shown.
import type { Shape } from "./bulkReading";
import type { z } from "./zodSetup";

/** Where a list answer came from: the area that logs (as in "[hives]") and the command. */
export interface ListSource {
  area: string;
  command: string;
}

/** Thrown for an answer that is not a list at all; its text is "<command>: expected an array". */
export class NotAListError extends Error {
  constructor(readonly command: string) {
    super(`${command}: expected an array`);
    this.name = "NotAListError";
  }
}

/**
 * The elements of `value` that pass `schema` (as the schema completes them), in answer
 * order; each refused element is logged with its position, its id when it has one, and
 * the schema's issues. Throws `NotAListError` when `value` is not a list. An element already
 * exactly in `shape` (bulkReading.ts) is kept as it is, without the schema's copy.
 */
export function readList<S extends z.ZodType>(schema: S, value: unknown, from: ListSource, shape?: Shape): z.output<S>[] {
  if (!Array.isArray(value)) throw new NotAListError(from.command);
  const kept: z.output<S>[] = [];
  value.forEach((element, index) => {
    if (shape?.(element)) {
      kept.push(element as z.output<S>);
      return;
    }
    const parsed = schema.safeParse(element);
    if (parsed.success) {
      kept.push(parsed.data);
      return;
    }
    const id = typeof element === "object" && element !== null ? (element as { id?: unknown }).id : undefined;
    const named = id === undefined ? "" : ` (id ${JSON.stringify(id)})`;
    console.error(`[${from.area}] ${from.command} element ${index}${named} left out:`, parsed.error);
  });
  return kept;
}

/** As `readList`, but an answer that is not a list (a failed call read as null) gives null. */
export function readListOrNull<S extends z.ZodType>(schema: S, value: unknown, from: ListSource): z.output<S>[] | null {
  return Array.isArray(value) ? readList(schema, value, from) : null;
}
