// Code-navigation records: a file's outline, go-to-definition and the parser's errors.
import { z } from "./zodSetup";

export const OUTLINE_KINDS = [
  "function", "method", "class", "struct", "interface", "enum", "type", "constant", "variable", "export", "module",
  "heading", "field", "other",
] as const;
export const TS_ERROR_CODES = ["sandbox", "io", "invalid_utf8", "parser_setup", "parse_failed", "query_build"] as const;

// `detail` and `parent` are left out when empty, never null.
export const OutlineItemSchema = z.object({
  kind: z.enum(OUTLINE_KINDS),
  name: z.string(),
  detail: z.string().optional(),
  line: z.int().min(1),
  column: z.int().min(1),
  end_line: z.int().min(1),
  parent: z.string().optional(),
});
export type OutlineItem = z.infer<typeof OutlineItemSchema>;

/** The answer of `tree_sitter_outline`. */
export const OutlineResultSchema = z.object({
  file: z.string(),
  language: z.string(),
  items: z.array(OutlineItemSchema),
  parsed_ms: z.int().min(0),
});
export type OutlineResult = z.infer<typeof OutlineResultSchema>;

/** The answer of `tree_sitter_goto_definition`. */
export const GotoDefinitionResultSchema = z.discriminatedUnion("outcome", [
  z.object({
    outcome: z.literal("found"),
    line: z.int().min(1),
    column: z.int().min(1),
    name: z.string(),
    kind: z.enum(OUTLINE_KINDS),
  }),
  z.object({ outcome: z.literal("not_in_file"), identifier: z.string() }),
  z.object({ outcome: z.literal("not_identifier") }),
  z.object({ outcome: z.literal("unsupported") }),
]);
export type GotoDefinitionResult = z.infer<typeof GotoDefinitionResultSchema>;

/** The answer of `tree_sitter_supported_languages`. */
export const SupportedLanguagesSchema = z.array(z.string());

export const TsErrorPayloadSchema = z.object({ code: z.enum(TS_ERROR_CODES), message: z.unknown().optional() });
export type TsErrorPayload = z.infer<typeof TsErrorPayloadSchema>;
