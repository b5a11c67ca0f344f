// The shell's own small records.
import { z } from "./zodSetup";

/** The answer of `ping`. */
export const PingResultSchema = z.object({ ok: z.boolean(), version: z.string() });
export type PingResult = z.infer<typeof PingResultSchema>;
