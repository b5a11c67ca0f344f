import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { appBus } from "../../shell/appBus";
import { gridRegistry } from "../../shell/grid/gridRegistry";
import { useOpenHivesStore, type OpenHive } from "../../shell/hives/openHivesStore";
import { installFakeHost, type FakeHost } from "../../testing/fakeHost";
import { forgetCliRegistry } from "../cliRegistry";
import { fakeEmulatorFactory } from "./fakeEmulator";
import { forgetDetectedShells } from "./shellCommand";
import { TerminalPane } from "./TerminalPane";
import { useTerminalRegistry } from "./terminalRegistry";

const settle = () => act(() => new Promise((r) => setTimeout(r, 0)));
const text = (data: unknown) => new TextDecoder().decode(Uint8Array.from(data as number[]));

function hive(overrides: Partial<OpenHive> = {}): OpenHive {
  return {
    id: "h1",
    name: "Orchard",
    path: "/work/orchard",
    color: "jade",
    createdAt: 0,
    updatedAt: 0,
    layoutJson: null,
    cwd: "/work/orchard",
    shell: null,
    currentRoomPreset: null,
    currentTaskId: null,
    ...overrides,
  };
}

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const registryEntry = (id: string, binary: string) => ({
  id,
  display_name: id,
  detect_binaries: [binary],
  version_cmd: ["--version"],
  version_regex: "(\\d+\\.\\d+\\.\\d+)",
  default_invocation_template: "{{cwd}} {{model}}",
  supported_models: ["default"],
  capabilities: ["chat"],
  min_version: "1.0.0",
  homepage_url: "https://example.com",
  install_hint: { macos: "m", linux: "l", windows: "w" },
});
const REGISTRY: Record<string, unknown> = { claude: registryEntry("claude", "claude"), codex: registryEntry("codex", "codex-cli") };
const detection = (cliId: string, status: string) => ({
  cli_id: cliId,
  display_name: cliId,
  status,
  binary_path: status === "installed" ? `/usr/bin/${cliId}` : null,
  version: null,
  source: null,
  detected_at: 1,
});

function backend(overrides: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  return {
    detect_shells: () => [
      { path: "/bin/sh", label: "sh", kind: "sh", is_default: false, login_args: ["-l"] },
      { path: "/usr/bin/bash", label: "bash", kind: "bash", is_default: true, login_args: ["-l"] },
    ],
    fs_register_hive_root: () => null,
    pty_spawn: () => "pty-1",
    pty_kill: () => null,
    pty_resize: () => null,
    pty_write: () => null,
    hive_list_clis: () => [
      { id: "h1:0", hive_id: "h1", slot_index: 0, cli_name: "claude", custom_command: null },
      { id: "h1:1", hive_id: "h1", slot_index: 1, cli_name: "codex", custom_command: null },
    ],
    cli_detect_one: (a: Record<string, unknown>) => detection(String(a.cliId), "installed"),
    cli_registry_get: (a: Record<string, unknown>) => {
      const entry = REGISTRY[String(a.id)];
      if (!entry) throw `cli id '${String(a.id)}' not found`;
      return entry;
    },
    worker_remove_slot: () => null,
    ...overrides,
  };
}

describe("TerminalPane", () => {
  let host: FakeHost;
  let emulators: ReturnType<typeof fakeEmulatorFactory>;

  function show(params: Record<string, unknown>) {
    return render(<TerminalPane params={params} createEmulator={emulators} />);
  }
  const typed = () => host.callsOf("pty_write").map((c) => text(c.data));

  beforeEach(() => {
    host = installFakeHost(backend());
    emulators = fakeEmulatorFactory();
    forgetDetectedShells();
    forgetCliRegistry();
    useOpenHivesStore.setState({ hives: [hive()] });
    useTerminalRegistry.setState({ terminals: new Map() });
    gridRegistry.clear();
  });
  afterEach(() => cleanup());

  it("shows Starting until the spawn answers, then the terminal bound to the session", async () => {
    const spawn = deferred<string>();
    host.handlers.pty_spawn = () => spawn.promise;
    show({ hiveId: "h1", paneIndex: 2 });
    expect(screen.getByRole("status").textContent).toBe("Starting terminal 3…");
    await settle();
    expect(host.callsOf("fs_register_hive_root")).toEqual([{ hiveId: "h1", root: "/work/orchard" }]);
    expect(host.callsOf("pty_spawn")).toEqual([
      { opts: { hive_id: "h1", cmd: "/usr/bin/bash", args: ["-l"], cwd: "/work/orchard", env: {}, cols: 80, rows: 24, flow_control: true } },
    ]);
    spawn.resolve("pty-1");
    await settle();
    expect(screen.queryByRole("status")).toBeNull();
    expect(emulators.made).toHaveLength(1);
    expect(host.callsOf("pty_resize")).toEqual([{ id: "pty-1", cols: 100, rows: 30 }]);
    expect(document.querySelector('[data-keymap-context="terminal.focused"]')?.getAttribute("data-pty-id")).toBe("pty-1");
  });

  it.each([
    { shell: "/opt/bin/fish", shells: undefined, cmd: "/opt/bin/fish", args: ["--login"] },
    { shell: "C:\\Program Files\\PowerShell\\7\\pwsh.exe", shells: undefined, cmd: "C:\\Program Files\\PowerShell\\7\\pwsh.exe", args: ["-NoLogo", "-NoExit", "-Command", "try { Set-PSReadLineOption -PredictionSource None } catch {}"] },
    { shell: null, shells: () => { throw "no shells"; }, cmd: "/bin/sh", args: [] },
    { shell: null, shells: () => [], cmd: "/bin/sh", args: [] },
  ])("starts $cmd for hive shell $shell", async ({ shell, shells, cmd, args }) => {
    useOpenHivesStore.setState({ hives: [hive({ shell })] });
    if (shells) host.handlers.detect_shells = shells;
    vi.spyOn(console, "warn").mockImplementation(() => {});
    show({ hiveId: "h1" });
    await settle();
    expect(host.callsOf("pty_spawn")[0]?.opts).toMatchObject({ cmd, args });
  });

  it.each([
    { failure: { kind: "limit_exceeded", message: "limit exceeded: max 64" }, shown: "limit exceeded: max 64" },
    { failure: { kind: "cwd_outside_hive_root", message: "" }, shown: "cwd outside hive root" },
    { failure: "spawn failed: No such file or directory", shown: "spawn failed: No such file or directory" },
    { failure: new Error("bridge gone"), shown: "bridge gone" },
    { failure: { code: 7 }, shown: "unknown error" },
  ])("a failed spawn shows its error ($shown) and does not retry", async ({ failure, shown }) => {
    host.handlers.pty_spawn = () => {
      throw failure;
    };
    const failed = vi.fn();
    const off = appBus.on("worker:pty_failed", failed);
    show({ hiveId: "h1", paneIndex: 0 });
    await settle();
    await settle();
    expect(screen.getByRole("alert").textContent).toContain(`Terminal failed to start: ${shown}`);
    expect(screen.queryByRole("button", { name: "Remove worker" })).toBeNull();
    expect(failed).not.toHaveBeenCalled();
    expect(host.callsOf("pty_spawn")).toHaveLength(1);
    off();
  });

  it("without hiveId shows the missing-parameter error and starts nothing", async () => {
    show({ paneIndex: 0 });
    await settle();
    expect(screen.getByRole("alert").textContent).toContain("missing hiveId param");
    expect(host.calls).toEqual([]);
  });

  it("kills a session whose spawn answers after the pane went away", async () => {
    const spawn = deferred<string>();
    host.handlers.pty_spawn = () => spawn.promise;
    const view = show({ hiveId: "h1" });
    await settle();
    view.unmount();
    spawn.resolve("late-pty");
    await settle();
    expect(host.callsOf("pty_kill")).toEqual([{ id: "late-pty" }]);
    expect(emulators.made).toHaveLength(0);
    expect(host.callsOf("pty_write")).toEqual([]);
  });

  it("closing a running worker pane kills its session, unregisters it and disposes the emulator", async () => {
    const view = show({ hiveId: "h1", paneIndex: 0 });
    await settle();
    await settle();
    expect(typed()).toEqual(["claude\r"]);
    expect(useTerminalRegistry.getState().terminals.get("pty-1")).toMatchObject({ hiveId: "h1", paneIndex: 0, cli: "claude", status: "idle" });
    view.unmount();
    expect(host.callsOf("pty_kill")).toEqual([{ id: "pty-1" }]);
    expect(useTerminalRegistry.getState().terminals.size).toBe(0);
    expect(emulators.made[0]?.disposed).toBe(true);
    expect(host.listenerCount("pty:data:pty-1")).toBe(0);
  });

  it.each([
    { name: "the slot's CLI by its registry binary", params: { paneIndex: 1 }, typed: ["codex-cli\r"], cli: "codex" },
    { name: "nothing for a pane index without a slot", params: { paneIndex: 2 }, typed: [], cli: null },
    {
      name: "a worker pane's custom command, trimmed",
      params: { paneIndex: 5, slotId: "s-9", cliId: "claude", customCommand: "\u00a0 claude --model opus  \n" },
      typed: ["claude --model opus\r"],
      cli: "claude",
    },
    { name: "the CLI id when the registry has no entry", params: { paneIndex: 3, slotId: "s-3", cliId: "goose", customCommand: "   " }, typed: ["goose\r"], cli: "goose" },
  ])("types $name", async ({ params, typed: expected, cli }) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    show({ hiveId: "h1", ...params });
    await vi.waitFor(() => expect(host.callsOf("cli_detect_one").length + host.callsOf("hive_list_clis").length).toBeGreaterThan(0));
    for (let i = 0; i < 5; i++) await settle();
    expect(typed()).toEqual(expected);
    const entry = useTerminalRegistry.getState().terminals.get("pty-1");
    expect(entry?.cli ?? null).toBe(cli);
    if (params.cliId) expect(host.callsOf("hive_list_clis")).toEqual([]);
  });

  it.each([
    { name: "a worker pane in its working folder", params: { slotId: "s-1", cliId: "claude", workingDir: "api" }, cwd: "/work/orchard/api", typed: ["claude\r"] },
    { name: "a layout pane in its slot's working folder", params: { paneIndex: 1 }, cwd: "/work/orchard/web", typed: ["codex-cli\r"] },
    { name: "a plain terminal in the hive folder, without a slot", params: {}, cwd: "/work/orchard", typed: [] },
  ])("starts $name", async ({ params, cwd, typed: expected }) => {
    host.handlers.hive_list_clis = () => [
      { id: "h1:0", hive_id: "h1", slot_index: 0, cli_name: "claude", working_dir: null, custom_command: null },
      { id: "h1:1", hive_id: "h1", slot_index: 1, cli_name: "codex", working_dir: "svc/../web/", custom_command: null },
    ];
    show({ hiveId: "h1", ...params });
    await vi.waitFor(() => expect(host.callsOf("pty_spawn")).toHaveLength(1));
    for (let i = 0; i < 5; i++) await settle();
    expect(host.callsOf("pty_spawn")[0]?.opts).toMatchObject({ cwd });
    expect(host.callsOf("fs_register_hive_root")).toEqual([{ hiveId: "h1", root: "/work/orchard" }]);
    expect(typed()).toEqual(expected);
    expect(host.callsOf("hive_list_clis")).toHaveLength("paneIndex" in params ? 1 : 0);
    if (expected.length === 0) expect(screen.queryByRole("status")).toBeNull();
  });

  it("refuses a working folder outside the hive folder and starts nothing", async () => {
    const failed = vi.fn();
    const off = appBus.on("worker:pty_failed", failed);
    show({ hiveId: "h1", slotId: "s-1", cliId: "claude", workingDir: "api/../../elsewhere" });
    await settle();
    off();
    const why = 'the working folder "api/../../elsewhere" is outside the hive folder /work/orchard';
    expect(screen.getByRole("alert").textContent).toContain(`Terminal failed to start: ${why}`);
    expect(failed).toHaveBeenCalledWith({ hiveId: "h1", slotId: "s-1", error: why });
    expect(host.callsOf("pty_spawn")).toEqual([]);
  });

  it("a CLI that is not installed gets the yellow notice, is typed nowhere and is never claimable", async () => {
    host.handlers.cli_detect_one = (a) => detection(String(a.cliId), "not_installed");
    show({ hiveId: "h1", paneIndex: 0, slotId: "h1:0", cliId: "claude" });
    await settle();
    await settle();
    expect(host.callsOf("cli_detect_one")).toEqual([{ cliId: "claude", force: false }]);
    expect(typed()).toEqual([]);
    expect(emulators.made[0]?.written).toContain(
      '\r\n\x1b[33m[!] "claude" is not installed on this machine. This pane is a plain shell — install claude to run it here.\x1b[0m\r\n',
    );
    expect(useTerminalRegistry.getState().claimIdle("h1", "claude", "t1")).toBeUndefined();
    expect(useTerminalRegistry.getState().countForHive("h1")).toBe(0);
  });

  it("types the command when detection itself fails", async () => {
    host.handlers.cli_detect_one = () => {
      throw "cli id 'claude' not in registry";
    };
    vi.spyOn(console, "warn").mockImplementation(() => {});
    show({ hiveId: "h1", paneIndex: 0 });
    await settle();
    await settle();
    expect(typed()).toEqual(["claude\r"]);
  });

  describe("a worker pane whose terminal fails to start", () => {
    const failing = () => {
      host.handlers.pty_spawn = () => {
        throw { kind: "limit_exceeded", message: "limit exceeded: max 64" };
      };
    };

    it("keeps the slot, reports the failure and offers to remove the worker", async () => {
      failing();
      const failed = vi.fn();
      const off = appBus.on("worker:pty_failed", failed);
      show({ hiveId: "h1", paneIndex: 4, slotId: "slot-7", cliId: "claude" });
      await settle();
      expect(failed).toHaveBeenCalledWith({ hiveId: "h1", slotId: "slot-7", error: "limit exceeded: max 64" });
      expect(screen.getByRole("alert").textContent).toContain("Terminal failed to start: limit exceeded: max 64");
      expect(host.callsOf("worker_remove_slot")).toEqual([]);
      off();
    });

    it("Remove worker deletes the slot and closes the pane's own panel", async () => {
      failing();
      const params = { hiveId: "h1", paneIndex: 4, slotId: "slot-7", cliId: "claude" };
      const close = vi.fn();
      const other = vi.fn();
      gridRegistry.set("h1", {
        panels: [
          { id: "h1:terminal:0", params: { hiveId: "h1", paneIndex: 0 }, api: { close: other } },
          { id: "h1:worker:slot-7", params, api: { close } },
        ],
      } as never);
      show(params);
      await settle();
      fireEvent.click(screen.getByRole("button", { name: "Remove worker" }));
      await settle();
      expect(host.callsOf("worker_remove_slot")).toEqual([{ slotId: "slot-7" }]);
      expect(close).toHaveBeenCalledTimes(1);
      expect(other).not.toHaveBeenCalled();
    });

    it("a failed removal keeps the pane and says why", async () => {
      failing();
      host.handlers.worker_remove_slot = () => {
        throw { kind: "sqlite", message: "database is locked" };
      };
      const close = vi.fn();
      const params = { hiveId: "h1", slotId: "slot-7", cliId: "claude" };
      gridRegistry.set("h1", { panels: [{ id: "p", params, api: { close } }] } as never);
      show(params);
      await settle();
      fireEvent.click(screen.getByRole("button", { name: "Remove worker" }));
      await settle();
      expect(close).not.toHaveBeenCalled();
      expect(screen.getByRole("alert").textContent).toContain("Could not remove the worker: database is locked");
      expect(screen.getByRole<HTMLButtonElement>("button", { name: "Remove worker" }).disabled).toBe(false);
    });
  });
});
