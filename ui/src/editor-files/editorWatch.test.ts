import { beforeEach, describe, expect, it, vi } from "vitest";

const watchCalls: Array<(event: { handle: string; path: string; kind: string }) => void> = [];
let releaseWatch: () => void = () => {};

vi.mock("./fsApi", () => ({
  fsClient: {
    watch: (_handle: string, _path: string, callback: (event: { handle: string; path: string; kind: string }) => void) =>
      new Promise((resolve) => {
        watchCalls.push(callback);
        releaseWatch = () => resolve(async () => {});
      }),
  },
}));

import { watchFile } from "./editorWatch";

const flush = () => new Promise((r) => setTimeout(r, 0));

describe("editor watch", () => {
  beforeEach(() => {
    watchCalls.length = 0;
  });

  it("asks a file to look at the disk once its watch runs, so a change before the start is not lost", async () => {
    const listener = vi.fn();
    const stop = watchFile("hive-a", "/h", "/h/a.ts", listener);
    await flush();
    expect(listener).not.toHaveBeenCalled();
    releaseWatch();
    await flush();
    expect(listener).toHaveBeenCalledTimes(1);
    expect(listener.mock.calls[0]?.[0]).toMatchObject({ path: "/h/a.ts" });
    // Later changes arrive through the watch itself.
    watchCalls[0]?.({ handle: "editor:hive-a", path: "/h/a.ts", kind: "modify" });
    expect(listener).toHaveBeenCalledTimes(2);
    stop();
  });

  it("does not call a listener that left before the watch ran", async () => {
    const listener = vi.fn();
    const stop = watchFile("hive-b", "/g", "/g/b.ts", listener);
    stop();
    releaseWatch();
    await flush();
    await flush();
    expect(listener).not.toHaveBeenCalled();
  });
});
