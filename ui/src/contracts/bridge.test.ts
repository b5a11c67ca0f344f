import { afterEach, describe, expect, it, vi } from "vitest";
import {
  BackendUnavailableError,
  currentWindowLabel,
  invoke,
  isDesktop,
  listen,
  osPlatform,
  type HostBridge,
  type HostEvent,
} from "./bridge";

function installFakeHost() {
  const unlisten = vi.fn(() => Promise.resolve());
  const fake = {
    invoke: vi.fn<HostBridge["invoke"]>(),
    listen: vi.fn<HostBridge["listen"]>(() => Promise.resolve(unlisten)),
    onCloseRequested: vi.fn<HostBridge["onCloseRequested"]>(() => () => {}),
    os: { platform: "linux", version: "12" },
    metadata: { currentWindow: { label: "main" } },
  } satisfies HostBridge;
  window.__QUELLORN__ = fake;
  return { fake, unlisten };
}

afterEach(() => {
  delete window.__QUELLORN__;
});

describe("bridge without the desktop host", () => {
  it("reports that it is not the desktop program", () => {
    expect(isDesktop()).toBe(false);
    expect(osPlatform()).toBeUndefined();
    expect(currentWindowLabel()).toBeUndefined();
  });

  it("rejects invoke and listen with an error that names what was attempted", async () => {
    await expect(invoke("ping")).rejects.toBeInstanceOf(BackendUnavailableError);
    await expect(invoke("ping")).rejects.toThrow(/backend unavailable.*"ping"/);
    await expect(listen("fs:change", () => {})).rejects.toThrow(/backend unavailable.*"fs:change"/);
  });
});

describe("bridge inside the desktop host", () => {
  it("passes the command name and arguments through and resolves with the result", async () => {
    const { fake } = installFakeHost();
    fake.invoke.mockResolvedValueOnce({ version: "0.7.10" });

    await expect(invoke("ping", { hiveId: "h1" })).resolves.toEqual({ version: "0.7.10" });
    expect(fake.invoke).toHaveBeenCalledWith("ping", { hiveId: "h1" });

    fake.invoke.mockResolvedValueOnce(null);
    await invoke("app_kv_get");
    expect(fake.invoke).toHaveBeenLastCalledWith("app_kv_get", {});
  });

  it("rejects with the command's own failure value", async () => {
    const { fake } = installFakeHost();
    fake.invoke.mockRejectedValueOnce({ code: "not_found" });
    await expect(invoke("fs_read_file", { path: "x" })).rejects.toEqual({ code: "not_found" });
    fake.invoke.mockRejectedValueOnce("Command nope not found");
    await expect(invoke("nope")).rejects.toBe("Command nope not found");
  });

  it("subscribes with the Any target unless told otherwise, and the unlisten calls through", async () => {
    const { fake, unlisten } = installFakeHost();
    const seen: HostEvent<string>[] = [];

    const off = await listen<string>("pty:data:1", (e) => seen.push(e));
    expect(fake.listen).toHaveBeenCalledWith("pty:data:1", expect.any(Function), { target: { kind: "Any" } });

    const delivered = fake.listen.mock.calls[0]![1];
    delivered({ event: "pty:data:1", id: 7, payload: "hello" });
    expect(seen).toEqual([{ event: "pty:data:1", id: 7, payload: "hello" }]);

    await off();
    expect(unlisten).toHaveBeenCalledTimes(1);

    const windowTarget = { kind: "Window", label: "main" } as const;
    await listen("window-resized", () => {}, { target: windowTarget });
    expect(fake.listen).toHaveBeenLastCalledWith("window-resized", expect.any(Function), { target: windowTarget });

    // A stream its handler paces itself says so to the host's page API.
    await listen("pty:data:2", () => {}, { ownPace: true });
    expect(fake.listen).toHaveBeenLastCalledWith("pty:data:2", expect.any(Function), { target: { kind: "Any" }, ownPace: true });
  });

  it("reads the platform and the window label from the host", () => {
    installFakeHost();
    expect(isDesktop()).toBe(true);
    expect(osPlatform()).toBe("linux");
    expect(currentWindowLabel()).toBe("main");
  });
});
