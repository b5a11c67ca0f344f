import { act, cleanup, fireEvent, render, renderHook, screen, waitFor, within } from "@testing-library/react";
import type { DockviewApi } from "dockview";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { appBus } from "../../shell/appBus";
import { useCommandRegistry } from "../../shell/commands/commandRegistry";
import { gridRegistry, registerHiveGridApi } from "../../shell/grid/gridRegistry";
import { useOpenHivesStore } from "../../shell/hives/openHivesStore";
import { useMainScreenEffects } from "../../shell/mainScreenEffects";
import { Toaster } from "../../shell/toast/Toaster";
import { installFakeHost, type FakeHost } from "../../testing/fakeHost";
import { forgetCliRegistry } from "../cliRegistry";
import { registerAddWorkerCommand } from "./addWorkerCommand";
import { requestAddWorker, useAddWorkerDialogStore } from "./addWorkerStore";
import { HotAddWorkerHost } from "./HotAddWorkerHost";
import { detectionFixture, registryFixture } from "./registryFixture";
import { spawnErrorText, spawnWorker, workerPaneTitle } from "./spawnWorker";
import type { WorkerSpawnConfig } from "./workerSlot";

const slot = (over: Partial<Record<string, unknown>> = {}) => ({
  slot_id: "s-1",
  slot_index: 0,
  hive_id: "h1",
  cli_id: "claude",
  model_variant: "sonnet",
  working_dir: null,
  custom_command: null,
  ...over,
});

function fakeGrid(activeId: string | null = "h1:terminal:0") {
  const addPanel = vi.fn();
  return { api: { activePanel: activeId ? { id: activeId } : undefined, addPanel } as unknown as DockviewApi, addPanel };
}

function standardHost(over: Record<string, (args: Record<string, unknown>) => unknown> = {}): FakeHost {
  return installFakeHost({
    cli_registry_get: () => registryFixture(),
    cli_detect_all: () => [detectionFixture("claude", "installed", "1.4.2"), detectionFixture("goose", "not_installed")],
    worker_spawn: ({ hiveId, config }) => slot({ hive_id: hiveId, ...(config as object) }),
    worker_remove_slot: () => null,
    ...over,
  });
}

function renderHost() {
  render(
    <Toaster>
      <HotAddWorkerHost />
    </Toaster>,
  );
}

/** Opens the dialog and waits for its cards; the request's promise comes back wrapped so that awaiting this does not wait for the user. */
async function openDialog(): Promise<{ pending: Promise<WorkerSpawnConfig | null> }> {
  let pending!: Promise<WorkerSpawnConfig | null>;
  act(() => {
    pending = requestAddWorker();
  });
  await screen.findByRole("radiogroup", { name: "CLI to launch" });
  return { pending };
}

const card = (id: string) => screen.getByTestId(`cli-card-${id}`);
const spawnButton = () => screen.getByRole("button", { name: "Spawn" }) as HTMLButtonElement;

beforeEach(() => {
  useOpenHivesStore.setState({ currentHiveId: "h1" });
});

afterEach(() => {
  act(() => useAddWorkerDialogStore.getState().cancel());
  cleanup();
  delete window.__QUELLORN__;
  forgetCliRegistry();
  gridRegistry.clear();
  useOpenHivesStore.setState({ currentHiveId: null });
});

describe("the open request", () => {
  it("settles with the spawned config, with null on cancel, and a newer request settles the older with null", async () => {
    const first = requestAddWorker({ initial: { cli_id: "codex" } });
    expect(useAddWorkerDialogStore.getState()).toMatchObject({ open: true, initialCliId: "codex" });
    const second = requestAddWorker();
    expect(await first).toBeNull();
    expect(useAddWorkerDialogStore.getState()).toMatchObject({ open: true, initialCliId: null });
    const config = { cli_id: "claude", model_variant: null, working_dir: null, custom_command: null };
    useAddWorkerDialogStore.getState().spawn(config);
    expect(await second).toBe(config);
    expect(useAddWorkerDialogStore.getState().open).toBe(false);
    const third = requestAddWorker();
    useAddWorkerDialogStore.getState().cancel();
    expect(await third).toBeNull();
  });

  it("is the palette command hive.add-cli-worker", async () => {
    const off = registerAddWorkerCommand();
    const command = useCommandRegistry.getState().commands.get("hive.add-cli-worker")!;
    expect(command).toMatchObject({ label: "Add CLI Worker…", category: "hive", shortcut: "Cmd+Shift+N" });
    expect(await useCommandRegistry.getState().runCommand("hive.add-cli-worker")).toBe(true);
    expect(useAddWorkerDialogStore.getState()).toMatchObject({ open: true, initialCliId: null });
    off();
    expect(useCommandRegistry.getState().commands.has("hive.add-cli-worker")).toBe(false);
  });
});

describe("spawnWorker", () => {
  it("adds the pane right of the active one, titled by the CLI's short name and slot number", async () => {
    installFakeHost({ worker_spawn: () => slot({ slot_id: "s-9", slot_index: 2, model_variant: "opus", working_dir: "api", custom_command: "claude -c" }) });
    const spawned = vi.fn();
    const off = appBus.on("worker:spawned", spawned);
    const { api, addPanel } = fakeGrid("h1:terminal:0");
    const config = { cli_id: "claude", model_variant: "opus", working_dir: "api", custom_command: "claude -c" };
    const result = await spawnWorker("h1", config, api);
    off();
    expect(result).toMatchObject({ ok: true, paneId: "h1:worker:s-9" });
    expect(addPanel).toHaveBeenCalledWith({
      id: "h1:worker:s-9",
      component: "terminal",
      title: "Claude 3",
      params: { hiveId: "h1", slotId: "s-9", slotIndex: 2, cliId: "claude", modelVariant: "opus", customCommand: "claude -c", workingDir: "api" },
      position: { referencePanel: "h1:terminal:0", direction: "right" },
    });
    expect(spawned).toHaveBeenCalledWith({ hiveId: "h1", slot: expect.objectContaining({ slot_id: "s-9" }), paneId: "h1:worker:s-9" });
  });

  it("adds the pane without a position when no panel is active", async () => {
    installFakeHost({ worker_spawn: () => slot({ cli_id: "mystery", model_variant: undefined }) });
    const { api, addPanel } = fakeGrid(null);
    await spawnWorker("h1", { cli_id: "mystery", model_variant: null, working_dir: null, custom_command: null }, api);
    const added = addPanel.mock.calls[0]![0];
    expect(added).not.toHaveProperty("position");
    expect(added).toMatchObject({ title: "mystery 1", params: { modelVariant: null, customCommand: null, workingDir: null } });
  });

  it("removes the slot again when the pane cannot be added", async () => {
    const host = installFakeHost({ worker_spawn: () => slot({ slot_id: "s-7" }), worker_remove_slot: () => Promise.reject("gone") });
    const failed = vi.fn();
    const off = appBus.on("worker:spawn_failed", failed);
    const { api, addPanel } = fakeGrid();
    addPanel.mockImplementation(() => {
      throw new Error("no component terminal");
    });
    const config = { cli_id: "claude", model_variant: null, working_dir: null, custom_command: null };
    const result = await spawnWorker("h1", config, api);
    off();
    expect(result).toEqual({ ok: false, error: "no component terminal", rolledBackSlotId: "s-7" });
    expect(host.callsOf("worker_remove_slot")).toEqual([{ slotId: "s-7" }]);
    expect(failed).toHaveBeenCalledWith({ hiveId: "h1", config, error: "no component terminal", slotId: "s-7" });
  });

  it("opens no pane for an answer that is not a slot", async () => {
    installFakeHost({ worker_spawn: () => ({ slot_id: 4 }) });
    const failed = vi.fn();
    const off = appBus.on("worker:spawn_failed", failed);
    const { api, addPanel } = fakeGrid();
    const result = await spawnWorker("h1", { cli_id: "claude", model_variant: null, working_dir: null, custom_command: null }, api);
    off();
    expect(result.ok).toBe(false);
    expect(result).not.toHaveProperty("rolledBackSlotId");
    expect(addPanel).not.toHaveBeenCalled();
    expect(failed).toHaveBeenCalledTimes(1);
  });

  it.each([
    [new Error("boom"), "boom"],
    ["plain text", "plain text"],
    [{ kind: "invalid", message: "hive h1" }, "hive h1"],
    [{ kind: "db" }, "db"],
    [{ kind: 3 }, "Unknown error spawning worker"],
    [null, "Unknown error spawning worker"],
  ])("describes the failure %j as %s", (failure, text) => {
    expect(spawnErrorText(failure)).toBe(text);
  });

  it.each([
    ["codex", 0, "Codex 1"],
    ["opencode", 1, "OpenCode 2"],
    ["cursor", 4, "Cursor 5"],
  ])("titles a %s pane at index %i %s", (cli, index, title) => {
    expect(workerPaneTitle(cli, index)).toBe(title);
  });
});

describe("the add-worker dialog", () => {
  it("spawns the chosen CLI into the current hive and names it by id in the toast", async () => {
    const host = standardHost();
    const { api, addPanel } = fakeGrid();
    registerHiveGridApi("h1", api);
    renderHost();
    const { pending } = await openDialog();
    expect(spawnButton().disabled).toBe(true);
    expect(screen.queryByRole("region", { name: "Slot configuration" })).toBeNull();

    fireEvent.click(card("claude"));
    expect(card("claude").getAttribute("aria-checked")).toBe("true");
    expect((screen.getByLabelText("model variant") as HTMLSelectElement).value).toBe("sonnet");
    fireEvent.change(screen.getByLabelText("model variant"), { target: { value: "opus" } });
    fireEvent.change(screen.getByLabelText("working dir"), { target: { value: "   " } });
    fireEvent.change(screen.getByLabelText("Custom command (optional, overrides default)"), { target: { value: "  claude --fast " } });
    expect(screen.getByTestId("add-worker-not-installed").textContent).toBe("");
    fireEvent.click(spawnButton());

    expect(await pending).toEqual({ cli_id: "claude", model_variant: "opus", working_dir: null, custom_command: "claude --fast" });
    await screen.findByText("Worker added");
    expect(screen.getByText("claude ready in slot 1.")).toBeTruthy();
    expect(screen.queryByTestId("add-worker-dialog")).toBeNull();
    expect(host.callsOf("worker_spawn")).toEqual([
      { hiveId: "h1", config: { cli_id: "claude", model_variant: "opus", working_dir: null, custom_command: "claude --fast" } },
    ]);
    expect(addPanel).toHaveBeenCalledTimes(1);
  });

  it("warns that goose comes later, switches to claude from the toast, and still spawns goose", async () => {
    const host = standardHost();
    registerHiveGridApi("h1", fakeGrid().api);
    renderHost();
    await openDialog();
    fireEvent.click(card("goose"));
    await screen.findByText("Coming post-MVP", { selector: "[data-variant] *" });
    expect(screen.getByText("Goose integration ships post-MVP. Tap to switch to Claude Code.")).toBeTruthy();
    expect(screen.getByTestId("add-worker-not-installed").textContent).toBe("Goose is not installed - opens a plain shell");
    fireEvent.change(screen.getByLabelText("working dir"), { target: { value: "svc" } });

    // The modal dialog hides the rest of the page from assistive technology, the toast included.
    fireEvent.click(screen.getByRole("button", { name: "Switch to Claude Code", hidden: true }));
    expect(card("claude").getAttribute("aria-checked")).toBe("true");
    expect((screen.getByLabelText("model variant") as HTMLSelectElement).value).toBe("sonnet");
    expect((screen.getByLabelText("working dir") as HTMLInputElement).value).toBe("svc");

    fireEvent.keyDown(card("goose"), { key: "Enter" });
    expect((screen.getByLabelText("model variant") as HTMLSelectElement).value).toBe("claude-sonnet-4-5");
    fireEvent.click(spawnButton());
    await screen.findByText("Worker added");
    expect(host.callsOf("worker_spawn")[0]).toEqual({
      hiveId: "h1",
      config: { cli_id: "goose", model_variant: "claude-sonnet-4-5", working_dir: "svc", custom_command: null },
    });
  });

  it("spawns nothing without a current hive or before its grid is ready", async () => {
    const host = standardHost();
    renderHost();
    useOpenHivesStore.setState({ currentHiveId: null });
    await openDialog();
    fireEvent.click(card("claude"));
    fireEvent.click(spawnButton());
    await screen.findByText("No active Hive");
    expect(screen.getByText("Open or create a Hive before adding a CLI worker.")).toBeTruthy();
    expect(screen.queryByTestId("add-worker-dialog")).toBeNull();

    useOpenHivesStore.setState({ currentHiveId: "h1" });
    await openDialog();
    fireEvent.click(card("claude"));
    fireEvent.click(spawnButton());
    await screen.findByText("Hive not ready");
    expect(screen.getByText("The Hive's pane layout hasn't initialised — try again in a moment.")).toBeTruthy();
    expect(host.callsOf("worker_spawn")).toEqual([]);
  });

  it.each([
    [{ kind: "invalid", message: "hive h1" }, "hive h1"],
    [{ kind: "unknown_cli" }, "unknown cli"],
  ])("shows a failed spawn %j as %s", async (failure, text) => {
    standardHost({
      worker_spawn: () => {
        throw failure;
      },
    });
    const { api, addPanel } = fakeGrid();
    registerHiveGridApi("h1", api);
    renderHost();
    await openDialog();
    fireEvent.click(card("claude"));
    fireEvent.click(spawnButton());
    await screen.findByText("Couldn't spawn worker");
    expect(screen.getByText(text)).toBeTruthy();
    expect(addPanel).not.toHaveBeenCalled();
  });

  it("reads the registry once and the detections at every opening, keeping the last ones meanwhile", async () => {
    let detect: (args: Record<string, unknown>) => unknown = () => [detectionFixture("claude", "installed", "1.4.2")];
    const host = standardHost({ cli_detect_all: (args) => detect(args) });
    renderHost();
    await openDialog();
    expect(within(card("claude")).getByText("v1.4.2")).toBeTruthy();
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(screen.queryByTestId("add-worker-dialog")).toBeNull();

    let answer!: (value: unknown) => void;
    detect = () => new Promise((resolve) => (answer = resolve));
    await openDialog();
    // The previous detections stay until the new ones arrive.
    expect(within(card("claude")).getByText("v1.4.2")).toBeTruthy();
    await act(async () => answer([detectionFixture("claude", "not_installed")]));
    await waitFor(() => expect(within(card("claude")).getByText(/not installed/)).toBeTruthy());
    expect(host.callsOf("cli_detect_all")).toEqual([{ force: false }, { force: false }]);
    expect(host.callsOf("cli_registry_get")).toEqual([{ id: null }]);
  });

  it("drops detections that arrive after the dialog closed", async () => {
    let answer!: (value: unknown) => void;
    standardHost({ cli_detect_all: () => new Promise((resolve) => (answer = resolve)) });
    renderHost();
    act(() => void requestAddWorker());
    await screen.findByText("Detecting installed CLIs…");
    act(() => useAddWorkerDialogStore.getState().cancel());
    await act(async () => answer([detectionFixture("claude", "installed", "9.9.9")]));
    act(() => void requestAddWorker());
    expect(screen.getByText("Detecting installed CLIs…")).toBeTruthy();
  });

  it("shows a registry that fails to load, and failed detections as nothing installed", async () => {
    standardHost({
      cli_registry_get: () => {
        throw "registry file unreadable";
      },
    });
    renderHost();
    act(() => void requestAddWorker());
    expect((await screen.findByRole("alert")).textContent).toBe("Failed to load CLI registry: registry file unreadable");
    expect(screen.queryByRole("radiogroup")).toBeNull();
    act(() => useAddWorkerDialogStore.getState().cancel());
    cleanup();
    forgetCliRegistry();

    standardHost({
      cli_detect_all: () => {
        throw "probe failed";
      },
    });
    renderHost();
    await openDialog();
    expect(screen.getAllByText(/not installed/)).toHaveLength(7);
    fireEvent.click(card("claude"));
    expect(screen.getByTestId("add-worker-not-installed").textContent).toBe("Claude Code is not installed - opens a plain shell");
    expect(spawnButton().disabled).toBe(false);
  });

  it("cancels with Escape ahead of other key handlers, with the backdrop and with Cancel", async () => {
    standardHost();
    renderHost();
    const other = vi.fn();
    document.addEventListener("keydown", other);
    try {
      for (const cancel of [
        () => fireEvent.keyDown(screen.getByLabelText("Claude Code"), { key: "Escape" }),
        () => fireEvent.click(screen.getByTestId("add-worker-backdrop")),
        () => fireEvent.click(screen.getByRole("button", { name: "Cancel" })),
      ]) {
        const { pending } = await openDialog();
        act(cancel);
        expect(await pending).toBeNull();
        expect(screen.queryByTestId("add-worker-dialog")).toBeNull();
      }
      expect(other).not.toHaveBeenCalled();
    } finally {
      document.removeEventListener("keydown", other);
    }
  });
});

describe("a worker whose terminal failed to start", () => {
  it("keeps its slot: the pane offers the removal instead", async () => {
    const host = standardHost({ hive_list: () => [], app_kv_get: () => null });
    const { unmount } = renderHook(() => useMainScreenEffects(() => ""));
    act(() => appBus.emit("worker:pty_failed", { hiveId: "h1", slotId: "s-1", error: "spawn failed" }));
    await act(async () => {});
    unmount();
    expect(host.callsOf("worker_remove_slot")).toEqual([]);
  });
});
