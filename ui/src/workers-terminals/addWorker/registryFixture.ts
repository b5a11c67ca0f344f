// A registry as the backend answers it, for the tests of the registry's users.
import type { CliDetection, CliRegistryEntry, CliRegistryFile } from "../cliRegistry";

const entry = (id: CliRegistryEntry["id"], display_name: string, supported_models: string[]): CliRegistryEntry => ({
  id,
  display_name,
  detect_binaries: [id],
  version_cmd: ["--version"],
  version_regex: "(\\d+\\.\\d+\\.\\d+)",
  default_invocation_template: `${id} --model {{model}} --cwd {{cwd}}`,
  supported_models,
  capabilities: ["code-gen", "code-edit", "refactor", "test-gen", "agentic"],
  min_version: "1.0.0",
  homepage_url: `https://example.org/${id}`,
  install_hint: { macos: `brew install ${id}`, linux: `npm install -g ${id}`, windows: `winget install ${id}` },
});

export function registryFixture(): CliRegistryFile {
  return {
    schema_version: 1,
    entries: [
      entry("claude", "Claude Code", ["sonnet", "opus", "haiku"]),
      entry("codex", "Codex", ["gpt-5-codex", "gpt-5"]),
      entry("opencode", "OpenCode", ["openai/gpt-5"]),
      entry("aider", "Aider", ["sonnet", "gpt-4o"]),
      entry("cline", "Cline", ["anthropic/claude-sonnet-4-5"]),
      entry("goose", "Goose", ["claude-sonnet-4-5", "gpt-4o"]),
      entry("cursor", "Cursor Agent", ["auto"]),
    ],
  };
}

export function detectionFixture(cli_id: CliDetection["cli_id"], status: CliDetection["status"], version: string | null = null): CliDetection {
  return {
    cli_id,
    display_name: cli_id,
    status,
    binary_path: status === "installed" ? `/usr/bin/${cli_id}` : null,
    version,
    source: status === "installed" ? "path" : null,
    detected_at: 0,
  };
}
