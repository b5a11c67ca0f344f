import { beforeEach, describe, expect, it } from "vitest";
import { useWorkerCounts } from "../../shell/hives/workerCounts";
import { useTerminalRegistry } from "./terminalRegistry";

const registry = () => useTerminalRegistry.getState();

describe("TerminalRegistry", () => {
  beforeEach(() => {
    useTerminalRegistry.setState({ terminals: new Map() });
    useWorkerCounts.setState({ counts: {} });
  });

  it("counts a hive's terminals and idle ones, and mirrors the count into the worker counts", () => {
    registry().register("p1", "h1", 0, "claude");
    registry().register("p2", "h1", 1, "codex");
    registry().register("p3", "h2", 0, "claude");
    registry().claimIdle("h1", "codex", "task-1", 10);
    expect([registry().countForHive("h1"), registry().idleCountForHive("h1")]).toEqual([2, 1]);
    expect(useWorkerCounts.getState().counts).toEqual({ h1: 2, h2: 1 });
    registry().unregister("p1");
    registry().unregister("missing");
    expect(useWorkerCounts.getState().counts).toEqual({ h1: 1, h2: 1 });
    expect(registry().countForHive("h3")).toBe(0);
  });

  it.each([
    {
      name: "prefers the requested CLI",
      setup: [["a", "claude"], ["b", "codex"]],
      claimed: {},
      cli: "codex",
      expected: "b",
    },
    {
      name: "takes any idle terminal when none runs the CLI",
      setup: [["a", "claude"], ["b", "codex"]],
      claimed: {},
      cli: "aider",
      expected: "a",
    },
    {
      name: "takes the least recently claimed, never-claimed counting as 0",
      setup: [["a", "claude"], ["b", "claude"], ["c", "claude"]],
      claimed: { a: 50, b: 20 },
      cli: "claude",
      expected: "c",
    },
    {
      name: "breaks a tie by registration order",
      setup: [["a", "claude"], ["b", "claude"]],
      claimed: { b: 30, a: 30 },
      cli: "claude",
      expected: "a",
    },
  ])("claimIdle $name", ({ setup, claimed, cli, expected }) => {
    for (const [id, c] of setup) registry().register(id!, "h", 0, c!);
    for (const [id, at] of Object.entries(claimed)) {
      useTerminalRegistry.setState((s) => {
        const terminals = new Map(s.terminals);
        terminals.set(id, { ...terminals.get(id)!, lastClaimedAt: at });
        return { terminals };
      });
    }
    const got = registry().claimIdle("h", cli, "t1", 1000);
    expect(got).toMatchObject({ ptyId: expected, status: "busy", taskId: "t1", lastClaimedAt: 1000 });
    expect(registry().terminals.get(expected)?.status).toBe("busy");
  });

  it("claims only idle terminals of the hive, and release makes one idle again without its task", () => {
    registry().register("a", "h", 0, "claude");
    registry().register("other", "elsewhere", 0, "claude");
    expect(registry().claimIdle("h", "claude", "t1", 1)?.ptyId).toBe("a");
    expect(registry().claimIdle("h", "claude", "t2", 2)).toBeUndefined();
    registry().release("a");
    expect(registry().terminals.get("a")).toEqual({ ptyId: "a", hiveId: "h", paneIndex: 0, cli: "claude", status: "idle", lastClaimedAt: 1 });
    expect(registry().claimIdle("h", "claude", "t3", 3)?.taskId).toBe("t3");
  });

  it("register replaces an entry in place and makes it idle", () => {
    registry().register("a", "h", 0, "claude");
    registry().register("b", "h", 1, "claude");
    registry().claimIdle("h", "claude", "t", 5);
    registry().register("a", "h", 2, "codex");
    expect([...registry().terminals.keys()]).toEqual(["a", "b"]);
    expect(registry().terminals.get("a")).toEqual({ ptyId: "a", hiveId: "h", paneIndex: 2, cli: "codex", status: "idle" });
  });
});
