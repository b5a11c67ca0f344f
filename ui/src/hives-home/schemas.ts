// What the home screen and the wizard accept from the recent-hive, bookmark and folder commands.
import { z } from "../contracts/zodSetup";

export const RecentHiveSchema = z.object({
  hive_id: z.string(),
  path: z.string(),
  name: z.string(),
  color: z.string(),
  layout_json: z.string().nullable().optional().default(null),
  cli_distribution_json: z.string().nullable().optional().default(null),
  last_opened_at: z.int(),
  bookmarked: z.boolean().default(false),
});
export type RecentHive = z.infer<typeof RecentHiveSchema>;

export const BookmarkWithMetaSchema = z.object({
  id: z.string(),
  hive_id: z.string(),
  pinned_at: z.int(),
  name: z.string(),
  path: z.string(),
  color: z.string(),
  is_hive: z.boolean(),
  layout_json: z.string().nullable(),
});
export type BookmarkWithMeta = z.infer<typeof BookmarkWithMetaSchema>;

export const FolderValidationSchema = z.discriminatedUnion("status", [
  z.object({ status: z.literal("ok"), canonical_path: z.string(), basename: z.string() }),
  z.object({
    status: z.literal("error"),
    code: z.enum(["empty", "does_not_exist", "not_a_directory", "not_readable", "not_writable"]),
    message: z.string(),
  }),
]);
export type FolderValidation = z.infer<typeof FolderValidationSchema>;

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
