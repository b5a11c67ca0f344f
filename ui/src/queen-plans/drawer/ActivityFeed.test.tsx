import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { useActivityFeed } from "../stores/activityFeed";
import { PLAN_ID, plannerEvent } from "../testing/plannerFixtures";
import { ActivityFeed, DETAIL_SHOWN_CHARS } from "./ActivityFeed";

const H = "hive-feed-view";

afterEach(() => {
  cleanup();
  useActivityFeed.getState().resetHive(H);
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
