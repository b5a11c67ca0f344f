import { describe, expect, it } from "vitest";
import type { FeedItem } from "../stores/activityFeed";
import { inputHeight, statusLine, submitFailureToast, tokenCount, typedMention } from "./feedText";

const item = (id: string, extra: Partial<FeedItem>): FeedItem => ({ id, kind: "step", title: id, status: "done", startedAt: 0, ...extra });

describe("the status line", () => {
  const NOW = 100_000;
  it.each<[string, FeedItem[], number | null, string | null]>([
    ["is hidden without items", [], null, null],
    ["says Idle when nothing is active or waiting", [item("a", {})], NOW, "Idle"],
    ["names the latest item that waits for the user", [item("q1", { status: "needs_input", title: "First" }), item("q2", { status: "needs_input", title: "Plan ready — 2 tasks" })], NOW, "Plan ready — 2 tasks"],
    // The later of two items started at the same time wins; reasoning adds its tokens.
    [
      "follows the active item that started last",
      [item("a", { status: "active", startedAt: 10_000, title: "Older" }), item("b", { status: "active", startedAt: 10_000, kind: "reasoning", title: "Thinking", tokens: 1234 })],
      NOW - 1000,
      "Thinking · 1:30 · 1.2k tokens · now",
    ],
    ["counts the time since the last event", [item("a", { status: "active", startedAt: 95_000, title: "Decomposing" })], NOW - 4600, "Decomposing · 0:05 · last update 5s ago"],
  ])("%s", (_, items, lastEventAt, expected) => {
    expect(statusLine({ items, startedAt: items.length ? 0 : null, lastEventAt }, NOW)).toBe(expected);
  });

  it("writes tokens from 1,000 on as thousands", () => {
    expect([tokenCount(999), tokenCount(1000), tokenCount(15_360)]).toEqual(["999", "1.0k", "15.4k"]);
  });
});

describe("the input", () => {
  it.each([
    ["@", 1, true],
    ["hello @", 7, true],
    ["line\n@", 6, true],
    ["mail@", 5, false],
    ["@x", 2, false],
  ])("an at sign in %j at %i shows the note: %s", (text, caret, shown) => {
    expect(typedMention(text, caret)).toBe(shown);
  });

  it("grows from 2 to 8 lines, 21 pixels a line when the style has none", () => {
    expect(inputHeight(10, NaN)).toBe(42);
    expect(inputHeight(100, 20)).toBe(100);
    expect(inputHeight(1000, 20)).toBe(160);
  });

  it("explains each kind of failed submit", () => {
    expect(submitFailureToast({ kind: "rate-limited" })).toMatchObject({ variant: "warning", title: "Too many plans in flight" });
    expect(submitFailureToast({ kind: "server", status: 500, message: "boom" })).toEqual({ variant: "error", title: "Vidov could not start the plan", description: "boom" });
    expect(submitFailureToast({ kind: "network", message: "offline" })).toMatchObject({ variant: "error", title: "Could not reach the Vidov", description: "offline" });
  });
});
