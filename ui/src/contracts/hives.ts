// The hive record as the page accepts it from `hive_list` and `hive_get`.
import { z } from "./zodSetup";
import { codePointText } from "./text";

export const HIVE_COLOR_PATTERN = /^(jade|queen|sky|yellow|red|cream|neutral|purple|teal|rose|lime|indigo|#[0-9A-Fa-f]{6})$/;

export const HiveRecordSchema = z.object({
  id: z.string().min(1),
  name: codePointText(1, 100),
  path: z.string(),
  color: z.string().regex(HIVE_COLOR_PATTERN),
  layout_json: z.string().nullable(),
  current_room_preset: z.string().nullable(),
  shell_path: z.string().nullable(),
  created_at: z.int(),
  updated_at: z.int(),
  archived_at: z.int().nullable(),
  current_task_id: z.string().nullable().default(null),
});

export type HiveRecord = z.infer<typeof HiveRecordSchema>;

export interface HiveListReading {
  hives: HiveRecord[];
  /** Elements that failed the schema, by their position in the answer, with the reason. */
  rejected: { index: number; id: unknown; error: z.ZodError }[];
}

/**
 * Reads a `hive_list` answer element by element: one record that fails its schema (a
 * name the backend let grow past 100 characters, say) is left out and reported, and
 * every other hive is still shown. Throws only when the answer is not a list at all.
 */
export function readHiveList(value: unknown): HiveListReading {
  if (!Array.isArray(value)) throw new Error("hive_list: expected an array");
  const reading: HiveListReading = { hives: [], rejected: [] };
  value.forEach((element, index) => {
    const parsed = HiveRecordSchema.safeParse(element);
    if (parsed.success) reading.hives.push(parsed.data);
    else reading.rejected.push({ index, id: (element as { id?: unknown } | null)?.id, error: parsed.error });
  });
  return reading;
}
