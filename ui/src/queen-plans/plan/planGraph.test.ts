import { describe, expect, it } from "vitest";
import { criticalPath, edgesOf, layoutKey, layoutTasks, nextInOrder, nodeTitle, readingOrder, type GraphTask } from "./planGraph";
import { isStalled, runControlView, STALL_AFTER_MS, STALL_TEXT, NO_TERMINAL_TEXT } from "./runControl";

const t = (id: string, deps: string[] = [], complexity?: number): GraphTask => ({ id, deps, ...(complexity !== undefined ? { estimated_complexity: complexity } : {}) });

describe("the critical path", () => {
  it.each<[string, GraphTask[], string[]]>([
    ["a chain is its own path", [t("T1", [], 1), t("T2", ["T1"], 1), t("T3", ["T2"], 1)], ["T1", "T2", "T3"]],
    // T1→T3 weighs 1+5, T2→T3 2+5: the heavier start wins, then the heavier dependent.
    ["the heaviest free task starts it", [t("T1", [], 1), t("T2", [], 2), t("T3", ["T1", "T2"], 5), t("T4", ["T2"], 1)], ["T2", "T3"]],
    ["a tie goes to the first in order", [t("T1", [], 2), t("T2", [], 2), t("T3", ["T1"], 1), t("T4", ["T1"], 1)], ["T1", "T3"]],
    ["a missing complexity weighs 1", [t("T1"), t("T2"), t("T3", ["T2"], 1)], ["T2", "T3"]],
    ["dependencies outside the set are ignored", [t("T1", ["T9"], 1), t("T2", ["T1"], 1)], ["T1", "T2"]],
    // Every task depends on another: all are candidates. Weighing from T1 around the loop
    // gives T3 4, T2 5, T1 6, so T1 starts and the walk stops where the loop closes.
    ["a cycle still yields a path", [t("T1", ["T3"], 1), t("T2", ["T1"], 1), t("T3", ["T2"], 4)], ["T1", "T2", "T3"]],
    ["no task, no path", [], []],
  ])("%s", (_, tasks, expected) => {
    expect(criticalPath(tasks)).toEqual(expected);
  });

  it("walks 64 tasks in a chain without trouble", () => {
    const tasks = Array.from({ length: 64 }, (_, i) => t(`T${i + 1}`, i === 0 ? [] : [`T${i}`], 1));
    expect(criticalPath(tasks)).toHaveLength(64);
  });
});

describe("the layout", () => {
  it("puts dependents below what they depend on and leaves out edges to unknown tasks", () => {
    const tasks = [t("T1"), t("T2", ["T1"]), t("T3", ["T1", "T7"])];
    const positions = layoutTasks(tasks);
    expect(positions.get("T2")!.y).toBeGreaterThan(positions.get("T1")!.y);
    expect(positions.get("T2")!.y).toBe(positions.get("T3")!.y);
    expect(edgesOf(tasks).map((e) => e.id)).toEqual(["T1->T2", "T1->T3"]);
  });

  it("is keyed by ids, sorted dependencies and complexity only", () => {
    expect(layoutKey([t("T1", ["T3", "T2"], 2)])).toBe(layoutKey([t("T1", ["T2", "T3"], 2)]));
    expect(layoutKey([t("T1", [], 2)])).not.toBe(layoutKey([t("T1", [], 3)]));
  });
});

describe("keyboard walk through the graph", () => {
  const positions = new Map([
    ["T3", { x: 300, y: 0 }],
    ["T1", { x: 0, y: 0 }],
    ["T2", { x: 0, y: 132 }],
  ]);
  const order = readingOrder(positions);

  it("reads top to bottom, then left to right", () => {
    expect(order).toEqual(["T1", "T3", "T2"]);
  });

  it.each([
    ["T1", "ArrowDown", "T3"],
    ["T1", "ArrowRight", "T3"],
    ["T2", "ArrowDown", "T1"],
    ["T1", "ArrowUp", "T2"],
    ["T3", "ArrowLeft", "T1"],
    ["T1", "Tab", null],
  ])("from %s, %s goes to %s", (from, key, to) => {
    expect(nextInOrder(order, from, key)).toBe(to);
  });
});

describe("node titles", () => {
  it("cuts titles over 30 characters to 29 and an ellipsis", () => {
    expect(nodeTitle("a".repeat(30))).toBe("a".repeat(30));
    expect(nodeTitle("a".repeat(31))).toBe(`${"a".repeat(29)}…`);
  });
});

describe("the run control", () => {
  it("sees a stall only in a running plan with no task running for 8 seconds", () => {
    expect(isStalled("running", false, 0, STALL_AFTER_MS - 1)).toBe(false);
    expect(isStalled("running", false, 0, STALL_AFTER_MS)).toBe(true);
    expect(isStalled("running", true, 0, 60_000)).toBe(false);
    expect(isStalled("ready", false, 0, 60_000)).toBe(false);
  });

  it.each([
    [{ status: "ready", stalled: false, idleTerminals: 2, sending: false }, { visible: true, text: "2 Worker terminals ready", button: "Confirm & Run", disabled: false }],
    [{ status: "ready", stalled: false, idleTerminals: 1, sending: true }, { visible: true, text: "1 Worker terminal ready", button: "Starting…", disabled: true }],
    [{ status: "ready", stalled: false, idleTerminals: 0, sending: false }, { visible: true, text: NO_TERMINAL_TEXT, button: "Confirm & Run", disabled: true }],
    [{ status: "running", stalled: false, idleTerminals: 1, sending: false }, { visible: false }],
    [{ status: "running", stalled: true, idleTerminals: 1, sending: false }, { visible: true, text: STALL_TEXT, button: "Resume", disabled: false }],
    [{ status: "succeeded", stalled: false, idleTerminals: 1, sending: false }, { visible: false }],
  ] as const)("%o shows %o", (input, expected) => {
    expect(runControlView(input)).toMatchObject(expected);
  });
});
