import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeHost } from "../testing/fakeHost";
import { detectionFixture, registryFixture } from "./addWorker/registryFixture";
import {
  forgetCliRegistry,
  forgetHostOs,
  getCliRegistry,
  getCliRegistryEntry,
  getCliRegistryFile,
  hostOsFromBrowser,
  installedIds,
  resolveHostOs,
  useHostOs,
} from "./cliRegistry";

afterEach(() => {
  delete window.__QUELLORN__;
  forgetCliRegistry();
  forgetHostOs();
});

describe("CLI registry cache", () => {
  it("asks once, asks again when forced, and keeps the last good registry after a failure", async () => {
    let answer: unknown = registryFixture();
    const host = installFakeHost({
      cli_registry_get: () => {
        if (answer instanceof Error) throw answer.message;
        return answer;
      },
    });
    const first = await getCliRegistryFile();
    expect(first.entries.map((e) => e.id)).toEqual(["claude", "codex", "opencode", "aider", "cline", "goose", "cursor"]);
    expect(await getCliRegistryFile()).toBe(first);
    expect(await getCliRegistry()).toBe(first.entries);
    expect(host.callsOf("cli_registry_get")).toEqual([{ id: null }]);

    answer = new Error("registry gone");
    await expect(getCliRegistryFile(true)).rejects.toBe("registry gone");
    expect(await getCliRegistryFile()).toBe(first);
    expect(host.callsOf("cli_registry_get")).toHaveLength(2);
  });

  it("asks for each call made while nothing is kept", async () => {
    const host = installFakeHost({ cli_registry_get: () => registryFixture() });
    await Promise.all([getCliRegistry(), getCliRegistry()]);
    expect(host.callsOf("cli_registry_get")).toHaveLength(2);
  });

  it.each([
    ["an empty executable name", (f: ReturnType<typeof registryFixture>) => (f.entries[0]!.detect_binaries = [""])],
    ["a homepage that is not a URL", (f: ReturnType<typeof registryFixture>) => (f.entries[1]!.homepage_url = "docs")],
    ["six entries", (f: ReturnType<typeof registryFixture>) => void f.entries.pop()],
    ["an unknown capability", (f: ReturnType<typeof registryFixture>) => ((f.entries[2]!.capabilities as string[])[0] = "telepathy")],
  ])("refuses a registry with %s and keeps nothing", async (_name, spoil) => {
    const file = registryFixture();
    spoil(file);
    const host = installFakeHost({ cli_registry_get: () => file });
    await expect(getCliRegistryFile()).rejects.toThrow();
    host.handlers.cli_registry_get = () => registryFixture();
    expect((await getCliRegistryFile()).entries).toHaveLength(7);
  });

  it("reads one entry by id without keeping it", async () => {
    const host = installFakeHost({ cli_registry_get: ({ id }) => registryFixture().entries.find((e) => e.id === id) });
    expect((await getCliRegistryEntry("codex")).display_name).toBe("Codex");
    await getCliRegistryEntry("codex");
    expect(host.callsOf("cli_registry_get")).toEqual([{ id: "codex" }, { id: "codex" }]);
  });

  it("lists installed CLIs in registry order", () => {
    const entries = registryFixture().entries;
    const detections = [detectionFixture("aider", "installed"), detectionFixture("claude", "installed"), detectionFixture("codex", "timeout")];
    expect(installedIds(entries, detections)).toEqual(["claude", "aider"]);
  });
});

describe("host system", () => {
  it.each([
    ["linux", undefined, "linux"],
    ["macos", undefined, "macos"],
    ["windows", undefined, "windows"],
    ["freebsd", "MacIntel", "macos"],
    [new Error("no os plugin"), "Win32", "windows"],
    [undefined, "X11; Linux x86_64", "linux"],
  ] as const)("platform %s with browser platform %s gives %s", async (platform, browserPlatform, expected) => {
    const original = Object.getOwnPropertyDescriptor(Navigator.prototype, "platform");
    Object.defineProperty(navigator, "platform", { configurable: true, get: () => browserPlatform ?? "Linux x86_64" });
    try {
      const read = () => {
        if (platform instanceof Error) throw platform;
        return platform;
      };
      expect(await resolveHostOs(read)).toBe(expected);
      // Found once: a later reading is not asked.
      expect(await resolveHostOs(() => "windows")).toBe(expected);
    } finally {
      delete (navigator as { platform?: string }).platform;
      if (original) Object.defineProperty(Navigator.prototype, "platform", original);
    }
  });

  it("falls back from the user-agent platform to the navigator platform to the user agent", () => {
    expect(hostOsFromBrowser({ userAgentData: { platform: "macOS" }, platform: "Win32" })).toBe("macos");
    expect(hostOsFromBrowser({ userAgentData: { platform: "" }, platform: "Win32" })).toBe("windows");
    expect(hostOsFromBrowser({ userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X)" })).toBe("macos");
    expect(hostOsFromBrowser({})).toBe("linux");
  });

  it("useHostOs answers the guess at once and the host's answer when it is known", async () => {
    installFakeHost();
    window.__QUELLORN__!.os.platform = "macos";
    const { result } = renderHook(() => useHostOs());
    await act(async () => {});
    expect(result.current).toBe("macos");
  });
});
