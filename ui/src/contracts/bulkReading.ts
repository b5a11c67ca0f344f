// Answers of tens of thousands of small records (a big diff's lines, the status of a
// repository with thousands of changes) read without copying each record. The page runs
// zod without its compiled fast paths (see zodSetup.ts), and there a schema builds every
// record anew, which took longer than the command itself. An answer whose records are
// already exactly in shape (no key missing, none extra, every value of its type) is taken
// as it is; anything else goes through the schema, which completes it or says what is wrong.
import type { z } from "./zodSetup";

/** A check of one value; true only when the schema would hand back an equal value. */
export type Shape = (value: unknown) => boolean;

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export const text: Shape = (value) => typeof value === "string";
export const finiteNumber: Shape = (value) => typeof value === "number" && Number.isFinite(value);
/** A whole number as z.int() takes it (a safe integer), not below `min`. */
export const wholeAtLeast = (min: number): Shape => (value) => Number.isSafeInteger(value) && (value as number) >= min;
export const flag: Shape = (value) => typeof value === "boolean";
export const oneOf = (values: readonly string[]): Shape => {
  const allowed = new Set(values);
  return (value) => typeof value === "string" && allowed.has(value);
};
export const listOf = (element: Shape): Shape => (value) => Array.isArray(value) && value.every(element);
/** Absent, undefined, null or the shape. */
export const nullish = (inner: Shape): Shape => (value) => value === undefined || value === null || inner(value);
/** Absent, undefined or the shape. */
export const optional = (inner: Shape): Shape => (value) => value === undefined || inner(value);

/**
 * A record with exactly these keys: each required one present, the optional ones (their
 * shapes accept undefined) present or not, and no other key, which the schema would strip.
 */
export function recordOf(fields: Record<string, Shape>): Shape {
  const entries = Object.entries(fields);
  return (value) => {
    if (!isRecord(value)) return false;
    for (const key in value) if (!Object.hasOwn(fields, key)) return false;
    // A required field's shape refuses undefined, so a missing one fails here.
    for (const [key, shape] of entries) if (!shape(value[key])) return false;
    return true;
  };
}

/** `value` as `schema` reads it: as it is when it is in `shape`, else through the schema. */
export function readBulk<S extends z.ZodType>(schema: S, shape: Shape, value: unknown): z.output<S> {
  return shape(value) ? (value as z.output<S>) : schema.parse(value);
}
