// The cursor and scroll position written once per burst of moves, and at once on a flush.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { EDITOR_STATE_DELAY_MS, EditorStateSaver } from "./editorStateSaver";

let host: FakeHost;
const at = (head: number) => ({ hive_id: "h", file_path: "/h/a.ts", cursor_head: head, cursor_anchor: head, scroll_top: 10 * head });

beforeEach(() => {
  vi.useFakeTimers();
  host = installFakeHost({ editor_state_upsert: () => null });
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__QUELLORN__;
});

describe("EditorStateSaver", () => {
  it("writes the last of several moves once, 400 ms after the last", () => {
    const saver = new EditorStateSaver();
    saver.schedule(at(1));
    vi.advanceTimersByTime(EDITOR_STATE_DELAY_MS - 100);
    saver.schedule(at(2));
    vi.advanceTimersByTime(EDITOR_STATE_DELAY_MS - 1);
    expect(host.callsOf("editor_state_upsert")).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(host.callsOf("editor_state_upsert")).toEqual([{ input: at(2) }]);
    vi.advanceTimersByTime(5 * EDITOR_STATE_DELAY_MS);
    expect(host.callsOf("editor_state_upsert")).toHaveLength(1);
  });

  it("flushes a pending position at once, and nothing when none is pending", () => {
    const saver = new EditorStateSaver();
    saver.schedule(at(3));
    saver.flush();
    saver.flush();
    vi.advanceTimersByTime(5 * EDITOR_STATE_DELAY_MS);
    expect(host.callsOf("editor_state_upsert")).toEqual([{ input: at(3) }]);
  });
});
