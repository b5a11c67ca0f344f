import { afterEach, describe, expect, it, vi } from "vitest";
import type { FsChangeEvent } from "../../contracts/fs";
import { watchRepository } from "./repoWatch";
import { scmApi } from "./scmApi";

afterEach(() => vi.restoreAllMocks());

/** A watch whose start the test completes (or fails) by hand. */
function pendingWatch() {
  let start!: (stop: () => Promise<void>) => void;
  let fail!: (error: Error) => void;
  let deliver: (event: FsChangeEvent) => void = () => {};
  const stop = vi.fn(async () => {});
  vi.spyOn(scmApi, "watch").mockImplementation((_handle, _path, onChange) => {
    deliver = onChange;
    return new Promise((resolve, reject) => {
      start = resolve;
      fail = reject;
    });
  });
  return { started: () => start(stop), failed: () => fail(new Error("no watch")), deliver: (e: FsChangeEvent) => deliver(e), stop };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("watchRepository", () => {
  it("tells each subscriber once when the watch runs, also one joining a running watch", async () => {
    const watch = pendingWatch();
    const first = vi.fn();
    const leave1 = watchRepository("h", "/repo-a", () => {}, first);
    await flush();
    expect(first).not.toHaveBeenCalled();
    watch.started();
    await flush();
    expect(first).toHaveBeenCalledTimes(1);

    const second = vi.fn();
    const leave2 = watchRepository("h", "/repo-a", () => {}, second);
    await flush();
    expect(second).toHaveBeenCalledTimes(1);
    expect(first).toHaveBeenCalledTimes(1);
    leave1();
    leave2();
    await flush();
    expect(watch.stop).toHaveBeenCalledTimes(1);
  });

  it("says nothing to a subscriber that left before the watch ran, nor when the watch failed", async () => {
    const watch = pendingWatch();
    const gone = vi.fn();
    watchRepository("h", "/repo-b", () => {}, gone)();
    watch.started();
    await flush();
    expect(gone).not.toHaveBeenCalled();

    const failing = pendingWatch();
    const told = vi.fn();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const leave = watchRepository("h", "/repo-c", () => {}, told);
    failing.failed();
    await flush();
    expect(told).not.toHaveBeenCalled();
    leave();
  });
});
