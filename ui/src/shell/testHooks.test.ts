import { afterEach, describe, expect, it } from "vitest";
import { appBus } from "./appBus";
import { installTestHooks } from "./testHooks";
import { invoke, type HostBridge } from "../contracts/bridge";

afterEach(() => {
  delete window.__QUELLORN__;
  delete window.__quellornTest;
});

describe("installTestHooks", () => {
  it("exposes nothing in a plain browser", () => {
    installTestHooks();
    expect(window.__quellornTest).toBeUndefined();
  });

  it("exposes invoke, listen and the bus inside the desktop host", () => {
    window.__QUELLORN__ = {
      invoke: () => Promise.resolve(null),
      listen: () => Promise.resolve(() => Promise.resolve()),
      onCloseRequested: () => () => {},
      os: { platform: "linux", version: "12" },
      metadata: { currentWindow: { label: "main" } },
    } satisfies HostBridge;
    installTestHooks();
    expect(window.__quellornTest?.appBus).toBe(appBus);
    expect(window.__quellornTest?.invoke).toBe(invoke);
  });
});
