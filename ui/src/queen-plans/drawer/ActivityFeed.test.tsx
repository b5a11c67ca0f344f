import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useActivityFeed } from "../stores/activityFeed";
import { PLAN_ID, plannerEvent, task } from "../testing/plannerFixtures";
import { ActivityFeed, DETAIL_SHOWN_CHARS, FEED_FIRST_REDRAW_MS, FEED_REDRAW_MS, shownLines } from "./ActivityFeed";

const H = "hive-feed-view";
const OTHER = "hive-feed-other";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  useActivityFeed.getState().resetHive(H);
  useActivityFeed.getState().resetHive(OTHER);
});

describe("the activity feed's long details", () => {
  it("draws the newest part of a growing reasoning, and all of it on request", () => {
    const feed = useActivityFeed.getState();
    feed.setFocus(H);
    feed.apply(H, plannerEvent("queen.plan.started", { plan_id: PLAN_ID }));
    const delta = "0123456789".repeat(10);
    for (let n = 0; n < 100; n++) feed.apply(H, plannerEvent("queen.plan.thought", { plan_id: PLAN_ID, delta }));
    render(<ActivityFeed hiveId={H} />);

    const shown = () => document.querySelector('[data-feed-item="thinking"] pre')?.textContent ?? "";
    expect(shown()).toHaveLength(DETAIL_SHOWN_CHARS);
    expect(shown()).toBe(delta.repeat(100).slice(-DETAIL_SHOWN_CHARS));
    fireEvent.click(screen.getByRole("button", { name: `Show ${(10_000 - DETAIL_SHOWN_CHARS).toLocaleString()} earlier characters` }));
    expect(shown()).toBe(delta.repeat(100));
  });
});

describe("a detail's lines", () => {
  it.each([
    ["the whole text", "l0\nl1\nl2", 0, [[0, "l0\n"], [1, "l1\n"], [2, "l2"]]],
    ["from a line's start", "l0\nl1\nl2\n", 3, [[1, "l1\n"], [2, "l2\n"]]],
    ["cut inside a line", "l0\nline one\nl2", 5, [[1, "ne one\n"], [2, "l2"]]],
    ["cut at a line feed", "l0\nl1\nl2", 5, [[1, "\n"], [2, "l2"]]],
    ["empty lines", "\n\nx", 0, [[0, "\n"], [1, "\n"], [2, "x"]]],
    ["nothing left", "l0\n", 3, []],
  ] as [string, string, number, [number, string][]][])("%s", (_name, text, from, expected) => {
    const lines = shownLines(text, from);
    expect(lines.map((l) => [l.number, l.text])).toEqual(expected);
    expect(lines.map((l) => l.text).join("")).toBe(text.slice(from));
  });

  it("keep their numbers as the shown part of a growing text moves on", () => {
    const before = "first\nsecond\nthird\n";
    const after = `${before}fourth\n`;
    const keyOf = (text: string, from: number, line: string) => shownLines(text, from).find((l) => l.text === line)?.number;
    expect(keyOf(after, after.indexOf("third"), "third\n")).toBe(keyOf(before, before.indexOf("second"), "third\n"));
  });
});

describe("the activity feed of a hive", () => {
  it("shows that hive's feed from its first frame, whichever hive the stores still focus", () => {
    const feed = useActivityFeed.getState();
    feed.setFocus(OTHER);
    feed.apply(OTHER, plannerEvent("queen.plan.failed", { plan_id: PLAN_ID, code: "c", message: "the other hive's plan" }));
    feed.apply(H, plannerEvent("queen.plan.started", { plan_id: PLAN_ID }));
    render(<ActivityFeed hiveId={H} />);
    expect(screen.getByRole("status", { name: "Vidov status" }).textContent).toContain("Understood your request");
    expect(document.querySelector('[data-feed-item^="failed:"]')).toBeNull();
  });
});

describe("the activity feed under a busy plan", () => {
  it("draws a change after a quiet spell shortly after, then at most once per interval, always ending on the latest", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date", "performance"] });
    const feed = useActivityFeed.getState();
    feed.setFocus(H);
    render(<ActivityFeed hiveId={H} />);
    const added = (id: string) => act(() => feed.apply(H, plannerEvent("queen.plan.task_added", { plan_id: PLAN_ID, task: task(id) })));
    const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));
    const decomposing = () => document.querySelector('[data-feed-item="decompose"] pre')?.textContent ?? null;
    const status = () => screen.queryByRole("status", { name: "Vidov status" })?.textContent ?? null;

    // Mounting counts as a redraw: a change at once waits for the interval.
    act(() => feed.apply(H, plannerEvent("queen.plan.started", { plan_id: PLAN_ID })));
    expect(status()).toBeNull();
    wait(FEED_REDRAW_MS - FEED_FIRST_REDRAW_MS - 1);
    expect(status()).toBeNull();
    wait(FEED_FIRST_REDRAW_MS + 1);
    expect(status()).toContain("Understood your request");

    // Busy: the next changes wait for the end of the interval that began with the last redraw.
    added("A");
    added("B");
    wait(FEED_REDRAW_MS - 1);
    expect(decomposing()).toBeNull();
    wait(1);
    expect(decomposing()).toBe("- Task A\n- Task B");
    expect(status()).toContain("Decomposing");
    added("C");
    wait(FEED_REDRAW_MS - 1);
    expect(decomposing()).toBe("- Task A\n- Task B");
    wait(1);
    expect(decomposing()).toBe("- Task A\n- Task B\n- Task C");

    // Quiet again: a change is drawn shortly after.
    wait(FEED_REDRAW_MS);
    added("D");
    wait(FEED_FIRST_REDRAW_MS - 1);
    expect(decomposing()).toBe("- Task A\n- Task B\n- Task C");
    wait(1);
    expect(decomposing()).toBe("- Task A\n- Task B\n- Task C\n- Task D");
  });
});
