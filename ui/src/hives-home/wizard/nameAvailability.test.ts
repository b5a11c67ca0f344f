import { afterEach, describe, expect, it, vi } from "vitest";
import { createNameChecker, type NameState } from "./nameAvailability";

afterEach(() => vi.useRealTimers());

describe("name availability", () => {
  it("asks once 200 ms after the last change, drops stale answers, and treats a failure as available", async () => {
    vi.useFakeTimers();
    const states: NameState[] = [];
    const answers: Record<string, () => unknown> = {
      api: () => ({ available: false, suggestion: "api-2" }),
      web: () => {
        throw "db";
      },
    };
    const ask = vi.fn(async (name: string) => answers[name]!());
    const checker = createNameChecker(ask, (s) => states.push(s));
    checker.update("a");
    checker.update(" api ");
    await vi.advanceTimersByTimeAsync(199);
    expect(ask).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(ask).toHaveBeenCalledWith("api");
    expect(states.at(-1)).toEqual({ status: "taken", suggestion: "api-2" });
    checker.update("web");
    await vi.advanceTimersByTimeAsync(200);
    expect(states.at(-1)).toEqual({ status: "available" });
    checker.update("   ");
    expect(states.at(-1)).toEqual({ status: "none" });
    expect(ask).toHaveBeenCalledTimes(2);
  });
});
