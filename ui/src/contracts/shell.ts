// The shell's own small records.
import { z } from "./zodSetup";

/** The answer of `ping`. */
export const PingResultSchema = z.object({ ok: z.boolean(), version: z.string() });
export type PingResult = z.infer<typeof PingResultSchema>;

/**
 * The answer of `db_recovery_notice` when start-up found the local database damaged:
 * where it was, where the damaged file went (null when it could not be moved) and why.
 */
export const DatabaseSetAsideNoticeSchema = z.object({
  database_path: z.string(),
  set_aside_path: z.string().nullable(),
  error: z.string(),
});
export type DatabaseSetAsideNotice = z.infer<typeof DatabaseSetAsideNoticeSchema>;
