import { afterEach, describe, expect, it } from "vitest";
import { installFakeHost } from "../testing/fakeHost";
import { forgetCliRegistry, getCliRegistry, installedIds, type CliDetection } from "./cliRegistry";

const entry = (id: string) => ({ id, display_name: id.toUpperCase(), detect_binaries: [id], supported_models: [], homepage_url: "", install_hint: {} });

afterEach(() => {
  delete window.__QUELLORN__;
  forgetCliRegistry();
});

describe("CLI registry cache", () => {
  it("asks once, asks again when forced, and does not keep a failure", async () => {
    let fail = true;
    const host = installFakeHost({
      cli_registry_get: () => {
        if (fail) throw "not loaded";
        return { schema_version: 1, entries: [entry("claude"), entry("codex")] };
      },
    });
    await expect(getCliRegistry()).rejects.toBe("not loaded");
    fail = false;
    const [a, b] = await Promise.all([getCliRegistry(), getCliRegistry()]);
    expect(a.map((e) => e.id)).toEqual(["claude", "codex"]);
    expect(b).toBe(a);
    expect(host.callsOf("cli_registry_get")).toEqual([{ id: null }, { id: null }]);
    await getCliRegistry(true);
    expect(host.callsOf("cli_registry_get")).toHaveLength(3);
  });

  it("lists installed CLIs in registry order", () => {
    const det = (cli_id: string, status: string): CliDetection => ({ cli_id, display_name: cli_id, status, binary_path: null, version: null, source: null, detected_at: 0 });
    expect(installedIds([entry("claude"), entry("codex"), entry("aider")], [det("aider", "installed"), det("claude", "installed"), det("codex", "timeout")])).toEqual(["claude", "aider"]);
  });
});
