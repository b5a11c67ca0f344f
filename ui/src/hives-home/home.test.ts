import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { appBus } from "../shell/appBus";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { relativeTime, shortenPath } from "./format";
import { detectionFixture } from "../workers-terminals/addWorker/registryFixture";
import { openHiveById } from "./openHive";
import { navigationOrder, nextFocus, useRecentsStore } from "./recentsStore";

describe("relativeTime", () => {
  const now = 1_800_000_000_000;
  it.each([
    [0, "1s ago"],
    [59, "59s ago"],
    [60, "1m ago"],
    [3599, "59m ago"],
    [3600, "1h ago"],
    [86399, "23h ago"],
    [86400, "yesterday"],
    [172800, "2 days ago"],
    [6 * 86400, "6 days ago"],
    [8 * 86400, "last week"],
    [29 * 86400, "4 weeks ago"],
    [60 * 86400, "2 months ago"],
  ])("%i seconds ago reads %s", (ago, text) => {
    expect(relativeTime(now / 1000 - ago, now)).toBe(text);
  });
});

describe("shortenPath", () => {
  it("keeps 56 characters whole and cuts 57 to 28 + … + 27", () => {
    const p56 = "/".padEnd(56, "a");
    expect(shortenPath(p56)).toBe(p56);
    const p57 = "H".repeat(28) + "m" + "T".repeat(28);
    const short = shortenPath(p57);
    expect(short).toBe("H".repeat(28) + "…" + "T".repeat(27));
    expect(short.length).toBe(56);
  });
});

describe("keyboard order", () => {
  it("lists recents then bookmarks and wraps both ways", () => {
    const r = (id: string) => ({ hive_id: id, path: "", name: id, color: "jade", layout_json: null, cli_distribution_json: null, last_opened_at: 1, bookmarked: false });
    const b = (id: string) => ({ id: "b" + id, hive_id: id, pinned_at: 1, name: id, path: "", color: "jade", is_hive: true, layout_json: null });
    const order = navigationOrder([r("a"), r("b")], [b("a")]);
    expect(order).toEqual(["a", "b", "a"]);
    expect(nextFocus(3, null, 1)).toBe(0);
    expect(nextFocus(3, null, -1)).toBe(2);
    // The hive in both lists does not trap focus on its first row.
    expect(nextFocus(3, 1, 1)).toBe(2);
    expect(nextFocus(3, 2, 1)).toBe(0);
    expect(nextFocus(3, 0, -1)).toBe(2);
    expect(nextFocus(0, null, 1)).toBeNull();
  });
});

function hiveRecord(id: string, path = `/work/${id}`) {
  return { id, name: `Hive ${id}`, path, color: "jade", layout_json: null, current_room_preset: null, shell_path: null, created_at: 1, updated_at: 2, archived_at: null };
}

let host: FakeHost;
beforeEach(() => {
  host = installFakeHost({ app_kv_set: () => null, recent_hives_add: () => null });
  useOpenHivesStore.setState({ hives: [], currentHiveId: null, homeView: true, loaded: true });
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  delete window.__QUELLORN__;
  vi.restoreAllMocks();
});

describe("recents view model", () => {
  it("keeps the rows that match their schema and reads a failed call as empty", async () => {
    host.handlers.recent_hives_list = () => [
      { hive_id: "a", path: "/a", name: "A", color: "x", last_opened_at: 5 },
      { hive_id: "b", path: "/b", name: "B", color: "x", last_opened_at: "soon" },
    ];
    host.handlers.bookmarks_list_with_meta = () => {
      throw "db locked";
    };
    await useRecentsStore.getState().reload();
    const s = useRecentsStore.getState();
    expect(s.recents.map((r) => [r.hive_id, r.bookmarked, r.layout_json])).toEqual([["a", false, undefined]]);
    expect(s.bookmarks).toEqual([]);
    expect(s.loading).toBe(false);
    expect(host.callsOf("recent_hives_list")).toEqual([{ limit: 5 }]);
  });
});

describe("openHiveById", () => {
  it("activates a listed hive without checking its folder or writing a recent entry", async () => {
    useOpenHivesStore.setState({ hives: [], currentHiveId: null });
    host.handlers.hive_get = (a) => hiveRecord(String(a.id));
    await useOpenHivesStore.getState().resume("a");
    host.calls.length = 0;
    const answer = await openHiveById("a");
    expect(answer.status).toBe("opened");
    expect(host.calls.map((c) => c.name)).toEqual([]);
  });

  it("names each missing CLI once, in slot order, and records the hive as recent", async () => {
    host.handlers.hive_get = (a) => hiveRecord(String(a.id));
    host.handlers.folder_validate = () => ({ status: "ok", canonical_path: "/work/a", basename: "a" });
    host.handlers.cli_detect_all = () => [detectionFixture("opencode", "installed"), detectionFixture("claude", "not_installed")];
    const slot = (cli: string, index: number) => ({ id: `a:${index}`, hive_id: "a", slot_index: index, cli_name: cli, model_variant: null, working_dir: null, custom_command: null });
    host.handlers.hive_list_clis = () => ["claude", "opencode", "codex", "claude"].map(slot);
    const toast = vi.fn();
    const opened = vi.fn();
    const off = appBus.on("hive.opened", opened);
    const answer = await openHiveById("a", { toast });
    off();
    expect(answer).toMatchObject({ status: "opened", missingClis: ["claude", "codex"] });
    expect(toast).toHaveBeenCalledWith({ title: "Some workers are unavailable", description: "Not detected on this machine: claude, codex", variant: "warning" });
    expect(host.callsOf("cli_detect_all")).toEqual([{ force: true }]);
    expect(host.callsOf("recent_hives_add")[0]).toMatchObject({ input: { hive_id: "a", path: "/work/a", cli_distribution_json: null } });
    expect(opened).toHaveBeenCalledTimes(1);
    expect(useOpenHivesStore.getState()).toMatchObject({ currentHiveId: "a", homeView: false });
  });

  it.each([
    ["an error answer", () => ({ status: "error", code: "does_not_exist", message: "gone" })],
    ["a failed check", () => {
      throw "io";
    }],
    ["an answer of another shape", () => ({ status: "ok" })],
  ])("takes the hive out again on %s", async (_what, check) => {
    host.handlers.hive_get = (a) => hiveRecord(String(a.id));
    host.handlers.folder_validate = check;
    const answer = await openHiveById("a");
    expect(answer.status).toBe("folder_missing");
    expect(useOpenHivesStore.getState().hives).toEqual([]);
    expect(host.callsOf("recent_hives_add")).toEqual([]);
  });

  it("answers not_found with a toast for an unknown hive", async () => {
    host.handlers.hive_get = () => null;
    const toast = vi.fn();
    expect((await openHiveById("zz", { toast })).status).toBe("not_found");
    expect(toast).toHaveBeenCalledWith(expect.objectContaining({ title: "Hive not found" }));
  });
});
