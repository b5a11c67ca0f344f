import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { coalesceLatest } from "./coalesceLatest";

describe("coalesceLatest", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("hands on the first value at once and the latest one at the end of each interval", () => {
    const got: [number, number][] = [];
    const push = coalesceLatest((v: number) => got.push([Date.now() - start, v]), 100);
    const start = Date.now();
    // One value a millisecond for 350 ms, then quiet.
    for (let n = 0; n < 350; n++) {
      push(n);
      vi.advanceTimersByTime(1);
    }
    vi.advanceTimersByTime(1000);
    expect(got).toEqual([
      [0, 0],
      [100, 99],
      [200, 199],
      [300, 299],
      [400, 349],
    ]);
  });

  it("after a quiet interval a value goes out at once again, and nothing is handed on twice", () => {
    const got: string[] = [];
    const push = coalesceLatest((v: string) => got.push(v), 100);
    push("a");
    vi.advanceTimersByTime(250);
    push("b");
    expect(got).toEqual(["a", "b"]);
    vi.advanceTimersByTime(1000);
    expect(got).toEqual(["a", "b"]);
  });
});
