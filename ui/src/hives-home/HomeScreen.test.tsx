// The home screen against a fake host: its lists, bookmarks, arrow keys and a folder that went away.
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { HomeScreen } from "./HomeScreen";

let host: FakeHost;
let bookmarked: Set<string>;
const recent = (id: string) => ({ hive_id: id, path: `/p/${id}`, name: `Hive ${id}`, color: "sky", last_opened_at: Math.floor(Date.now() / 1000) - 120, bookmarked: bookmarked.has(id) });

beforeEach(() => {
  bookmarked = new Set();
  host = installFakeHost({
    recent_hives_list: () => [recent("a"), recent("b")],
    bookmarks_list_with_meta: () => [...bookmarked].map((id) => ({ id: `bm_${id}`, hive_id: id, pinned_at: 1, name: `Hive ${id}`, path: `/p/${id}`, color: "sky", is_hive: true, layout_json: null })),
    bookmarks_add: (a) => void bookmarked.add(String(a.hiveId)),
    bookmarks_remove: (a) => void bookmarked.delete(String(a.hiveId)),
    recent_hives_remove: () => null,
    app_kv_set: () => null,
    hive_get: (a) => ({ id: a.id, name: `Hive ${a.id}`, path: `/p/${a.id}`, color: "sky", layout_json: null, current_room_preset: null, shell_path: null, created_at: 1, updated_at: 1, archived_at: null }),
    folder_validate: () => ({ status: "error", code: "does_not_exist", message: "gone" }),
  });
  useOpenHivesStore.setState({ hives: [], currentHiveId: null, homeView: false, loaded: true });
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  delete window.__QUELLORN__;
  vi.restoreAllMocks();
});

describe("HomeScreen", () => {
  it("lists recents, bookmarks one with the star, and moves focus with the arrow keys", async () => {
    render(<HomeScreen />);
    expect(screen.getByRole("button", { name: "Create your first Hive" })).toBeTruthy();
    const list = await screen.findByRole("list", { name: "Recent Hives" });
    expect(within(list).getByRole("button", { name: "Resume Hive a at /p/a" }).textContent).toContain("2m ago");
    expect(screen.getByText("No bookmarks yet — pin a Hive with the star button.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Bookmark Hive b" }));
    const marks = await screen.findByRole("list", { name: "Bookmarked Hives" });
    expect(within(marks).getByRole("button", { name: "Remove bookmark for Hive b" }).getAttribute("aria-pressed")).toBe("true");
    const region = screen.getByRole("region", { name: "Recent and bookmarked Hives" });
    fireEvent.keyDown(region, { key: "ArrowUp" });
    expect(document.activeElement?.getAttribute("data-hive-id")).toBe("b");
    fireEvent.keyDown(region, { key: "ArrowDown" });
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Resume Hive a at /p/a");
    fireEvent.keyDown(region, { key: "ArrowUp" });
    expect(document.activeElement?.closest("ul")?.getAttribute("aria-label")).toBe("Bookmarked Hives");
    fireEvent.keyDown(region, { key: "ArrowUp" });
    expect(document.activeElement?.closest("ul")?.getAttribute("aria-label")).toBe("Recent Hives");
  });

  it("offers to locate or forget a hive whose folder is gone", async () => {
    render(<HomeScreen />);
    fireEvent.click(await screen.findByRole("button", { name: "Resume Hive a at /p/a" }));
    expect(await screen.findByText("Can't find Hive a")).toBeTruthy();
    expect(screen.getByText("/p/a no longer exists. Locate it or remove from Recent?")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Remove from Recent" }));
    await waitFor(() => expect(host.callsOf("recent_hives_remove")).toEqual([{ hiveId: "a" }]));
    expect(useOpenHivesStore.getState().hives).toEqual([]);
  });
});
