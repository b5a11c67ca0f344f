// How the home screen reads its list answers.
import { z } from "../contracts/zodSetup";

// The shell's palette takes the recent-hive record from here; its schema lives with the contracts.
export type { RecentHive } from "../contracts/recents";

/**
 * Keeps the elements of a list answer that match the schema, in answer order; anything
 * that is not a list reads as empty. One bad row must not hide the others.
 */
export function keepValid<T>(schema: z.ZodType<T>, value: unknown, what: string): T[] {
  if (!Array.isArray(value)) return [];
  const kept: T[] = [];
  for (const element of value) {
    const parsed = schema.safeParse(element);
    if (parsed.success) kept.push(parsed.data);
    else console.warn(`[hives] dropped invalid ${what}`, parsed.error);
  }
  return kept;
}
