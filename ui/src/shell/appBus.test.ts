import { describe, expect, it, vi } from "vitest";
import { createAppBus } from "./appBus";

describe("appBus", () => {
  it("calls handlers synchronously in the order they were added, with the payload", () => {
    const bus = createAppBus();
    const calls: string[] = [];
    bus.on("file-tree.reveal", (p) => calls.push(`a:${p.filePath}`));
    bus.on("file-tree.reveal", (p) => calls.push(`b:${p.filePath}`));
    bus.on("file-tree.scroll-to", () => calls.push("other event"));

    bus.emit("file-tree.reveal", { filePath: "src/x.ts" });

    expect(calls).toEqual(["a:src/x.ts", "b:src/x.ts"]);
  });

  it("keeps one entry for a handler added twice", () => {
    const bus = createAppBus();
    const handler = vi.fn();
    bus.on("dockview.close-active", handler);
    bus.on("dockview.close-active", handler);

    bus.emit("dockview.close-active");

    expect(handler).toHaveBeenCalledTimes(1);
  });

  it("stops calling a removed handler, and removing it twice is harmless", () => {
    const bus = createAppBus();
    const removed = vi.fn();
    const kept = vi.fn();
    const off = bus.on("dockview.split", removed);
    bus.on("dockview.split", kept);

    off();
    off();
    bus.emit("dockview.split", { dir: "right" });

    expect(removed).not.toHaveBeenCalled();
    expect(kept).toHaveBeenCalledWith({ dir: "right" });
  });

  it("drops an event that has no handler", () => {
    const bus = createAppBus();
    const off = bus.on("dockview.split", vi.fn());
    off();
    expect(() => bus.emit("dockview.split", { dir: "down" })).not.toThrow();
  });

  it("calls the other handlers when one throws, and logs each failure", () => {
    const bus = createAppBus();
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const before = vi.fn();
    const after = vi.fn();
    bus.on("search.focus", before);
    bus.on("search.focus", () => {
      throw new Error("first broken");
    });
    bus.on("search.focus", () => {
      throw new Error("second broken");
    });
    bus.on("search.focus", after);

    expect(() => bus.emit("search.focus", { focusReplace: true })).not.toThrow();

    expect(before).toHaveBeenCalledTimes(1);
    expect(after).toHaveBeenCalledWith({ focusReplace: true });
    expect(log).toHaveBeenCalledTimes(2);
    for (const call of log.mock.calls) expect(String(call[0])).toMatch(/^\[appBus\]/);
  });

  it("delivers to the handlers present when the event was emitted", () => {
    const bus = createAppBus();
    const late = vi.fn();
    const second = vi.fn();
    let offSecond = () => {};
    bus.on("permissions.open", () => {
      bus.on("permissions.open", late);
      offSecond();
    });
    offSecond = bus.on("permissions.open", second);

    bus.emit("permissions.open");
    expect(late).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);

    bus.emit("permissions.open");
    expect(late).toHaveBeenCalledTimes(1);
    expect(second).toHaveBeenCalledTimes(1);
  });
});
