// The filter reaches the tree once typing has paused for the filter's delay: each key
// starts the wait again, and only the last text counts.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fileTreeStoreFor } from "./fileTreeStore";
import { FILTER_DELAY_MS, FilterBox } from "./TreeFilterBox";

const store = fileTreeStoreFor("filter-hive");

beforeEach(() => {
  vi.useFakeTimers();
  store.getState().reset();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const typeText = (text: string) => fireEvent.change(screen.getByLabelText("Filter files"), { target: { value: text } });
const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

describe("the tree's filter box", () => {
  it("hands the text on once typing has paused, each key starting the wait again", () => {
    render(<FilterBox store={store} />);
    typeText("re");
    wait(FILTER_DELAY_MS - 1);
    expect(store.getState().filter).toBe("");
    typeText("rea");
    wait(FILTER_DELAY_MS - 1);
    typeText("read");
    wait(FILTER_DELAY_MS - 1);
    expect(store.getState().filter).toBe("");
    wait(1);
    expect(store.getState().filter).toBe("read");
    expect((screen.getByLabelText("Filter files") as HTMLInputElement).value).toBe("read");
  });

  it("starts from the tree's filter and clears it the same way", () => {
    store.getState().setFilter("src");
    render(<FilterBox store={store} />);
    expect((screen.getByLabelText("Filter files") as HTMLInputElement).value).toBe("src");
    typeText("");
    wait(FILTER_DELAY_MS - 1);
    expect(store.getState().filter).toBe("src");
    wait(1);
    expect(store.getState().filter).toBe("");
  });
});
