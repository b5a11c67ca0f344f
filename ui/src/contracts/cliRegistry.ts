// The agent-CLI registry and the detections of this machine, as `cli_registry_get`,
// `cli_detect_all` and `cli_detect_one` answer them.
import { z } from "./zodSetup";

export const KNOWN_CLI_IDS = ["claude", "codex", "opencode", "aider", "cline", "goose", "cursor"] as const;
export type CliId = (typeof KNOWN_CLI_IDS)[number];

export const CAPABILITIES = ["code-gen", "code-edit", "refactor", "test-gen", "doc-gen", "chat", "agentic", "tool-use", "vision"] as const;

export const CliInstallHintSchema = z.object({ macos: z.string(), linux: z.string(), windows: z.string() });
export type CliInstallHint = z.infer<typeof CliInstallHintSchema>;

const invocationTemplate = z
  .string()
  .min(1)
  .refine((t) => t.includes("{{cwd}}"), "default_invocation_template must reference {{cwd}}")
  .refine((t) => t.includes("{{model}}"), "default_invocation_template must reference {{model}}");

export const CliRegistryEntrySchema = z.object({
  id: z.enum(KNOWN_CLI_IDS),
  display_name: z.string().min(1),
  detect_binaries: z.array(z.string().min(1)).min(1),
  version_cmd: z.array(z.string()).min(1),
  version_regex: z.string().min(1),
  default_invocation_template: invocationTemplate,
  supported_models: z.array(z.string()).min(1),
  capabilities: z.array(z.enum(CAPABILITIES)).min(1),
  min_version: z.string().regex(/^\d+\.\d+\.\d+$/),
  homepage_url: z.url(),
  install_hint: CliInstallHintSchema,
});
export type CliRegistryEntry = z.infer<typeof CliRegistryEntrySchema>;

export const CliRegistryFileSchema = z.object({
  schema_version: z.literal(1),
  entries: z.array(CliRegistryEntrySchema).length(KNOWN_CLI_IDS.length),
});
export type CliRegistryFile = z.infer<typeof CliRegistryFileSchema>;

export const CLI_DETECTION_STATUSES = ["installed", "not_installed", "timeout", "version-unparseable"] as const;
export const CLI_DETECTION_SOURCES = ["path", "curated-location"] as const;

export const CliDetectionSchema = z.object({
  cli_id: z.enum(KNOWN_CLI_IDS),
  display_name: z.string(),
  status: z.enum(CLI_DETECTION_STATUSES),
  binary_path: z.string().nullable(),
  version: z.string().nullable(),
  source: z.enum(CLI_DETECTION_SOURCES).nullable(),
  detected_at: z.int(),
});
export type CliDetection = z.infer<typeof CliDetectionSchema>;
