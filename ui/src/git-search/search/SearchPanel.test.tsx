// The search pane draws from its hive's folder alone: the hive's record changes every
// time its layout is saved, and redrawing the whole panel for that costs a frame, in the
// middle of a search's stream of hits too.
import * as Tooltip from "@radix-ui/react-tooltip";
import { act, render, within } from "@testing-library/react";
import { Profiler } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "../../testing/fakeHost";
import { useOpenHivesStore, type OpenHive } from "../../shell/hives/openHivesStore";
import { SearchPane } from "./SearchPanel";
import { useSearchStore } from "./searchStore";

const hive = (path: string): OpenHive => ({
  id: "h1",
  name: "Hits",
  path,
  color: "jade",
  createdAt: 0,
  updatedAt: 0,
  layoutJson: null,
  cwd: path,
  shell: null,
  currentRoomPreset: null,
  currentTaskId: null,
});

beforeEach(() => {
  installFakeHost({
    hive_update_layout: () => null,
    search_state_get: () => null,
    fs_register_hive_root: () => null,
  });
  vi.spyOn(console, "warn").mockImplementation(() => {});
  useOpenHivesStore.setState({ hives: [hive("/work/hits")], currentHiveId: "h1", homeView: false, loaded: true });
});

afterEach(() => {
  delete window.__QUELLORN__;
});

describe("search pane", () => {
  it("is not redrawn when its hive's layout is saved, and follows the hive to another folder", async () => {
    const commits: string[] = [];
    render(
      <Tooltip.Provider>
        <Profiler id="search" onRender={(_, phase) => commits.push(phase)}>
          <SearchPane params={{ hiveId: "h1" }} />
        </Profiler>
      </Tooltip.Provider>,
    );
    await act(async () => {});
    expect(useSearchStore.getState().hiveRoot).toBe("/work/hits");

    commits.length = 0;
    act(() => {
      useOpenHivesStore.getState().updateLayout("h1", '{"grid":{"root":1}}');
      useOpenHivesStore.getState().updateLayout("h1", '{"grid":{"root":2}}');
    });
    expect(useOpenHivesStore.getState().hives[0]!.layoutJson).toBe('{"grid":{"root":2}}');
    expect(commits).toEqual([]);

    await act(async () => {
      useOpenHivesStore.setState({ hives: [hive("/work/other")] });
    });
    expect(commits).not.toEqual([]);
    expect(useSearchStore.getState().hiveRoot).toBe("/work/other");
  });
});

describe("search pane's opening", () => {
  // The rows laid out unseen on opening warm what the first real rows will need; they
  // must never be what the user sees, reaches or searches through.
  it("lays out made-up rows that no one sees or reaches, and drops them within a few frames", async () => {
    const { container } = render(
      <Tooltip.Provider>
        <SearchPane params={{ hiveId: "h1" }} />
      </Tooltip.Provider>,
    );
    await act(async () => {});
    const warm = container.querySelector("[data-search-warm-up]");
    expect(warm).not.toBeNull();
    expect(warm!.querySelector("[data-search-hit]")).not.toBeNull();
    expect(warm!.getAttribute("aria-hidden")).toBe("true");
    expect(warm!.className).toContain("invisible");
    expect(warm!.className).toContain("absolute");
    expect(within(container).queryAllByRole("button").filter((b) => b.closest("[data-search-warm-up]"))).toEqual([]);
    expect(useSearchStore.getState().totals).toEqual({ hits: 0, files: 0 });
    expect(within(container).getByText("Type a pattern to search this Hive.")).toBeTruthy();
    await vi.waitFor(() => expect(container.querySelector("[data-search-warm-up]")).toBeNull(), { timeout: 1000 });
    expect(container.querySelector("[data-search-hit]")).toBeNull();
  });
});
