import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "../../testing/fakeHost";
import { useOpenHivesStore } from "./openHivesStore";
import { useWorkerCounts } from "./workerCounts";

function hive(id: string, extra: Record<string, unknown> = {}) {
  return {
    id,
    name: `Hive ${id}`,
    path: `/work/${id}`,
    color: "jade",
    layout_json: null,
    current_room_preset: null,
    shell_path: null,
    created_at: 1700000000,
    updated_at: 1700000100,
    archived_at: null,
    ...extra,
  };
}

let host: FakeHost;
let kv: Record<string, string>;

beforeEach(() => {
  kv = {};
  host = installFakeHost({
    app_kv_get: (a) => kv[String(a.key)] ?? null,
    app_kv_set: (a) => {
      kv[String(a.key)] = String(a.value);
      return null;
    },
    hive_archive: () => null,
    hive_update_layout: () => null,
  });
  useOpenHivesStore.setState({ hives: [], currentHiveId: null, homeView: false, loaded: false });
  useWorkerCounts.setState({ counts: {} });
});

afterEach(() => {
  delete window.__QUELLORN__;
});

describe("loadAll", () => {
  it("makes entries from the records and the remembered hive current", async () => {
    host.handlers.hive_list = () => [hive("a"), hive("b", { path: "", current_task_id: "task_1" })];
    kv.current_hive_id = "b";
    await useOpenHivesStore.getState().loadAll();
    const s = useOpenHivesStore.getState();
    expect(s.loaded).toBe(true);
    expect(s.currentHiveId).toBe("b");
    expect(s.hives[0]).toMatchObject({ id: "a", createdAt: 1700000000000, updatedAt: 1700000100000, cwd: "/work/a", currentTaskId: null });
    expect(s.hives[1]).toMatchObject({ cwd: null, currentTaskId: "task_1" });
  });

  it("makes the first hive current when the remembered one is not open (archived)", async () => {
    host.handlers.hive_list = () => [hive("a"), hive("b")];
    kv.current_hive_id = "gone";
    await useOpenHivesStore.getState().loadAll();
    expect(useOpenHivesStore.getState().currentHiveId).toBe("a");
  });

  it("keeps every valid hive when one record fails its schema, and logs the bad one", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    host.handlers.hive_list = () => [hive("a"), hive("bad", { name: "x".repeat(101) }), hive("c", { color: "blue" }), hive("d")];
    await useOpenHivesStore.getState().loadAll();
    const s = useOpenHivesStore.getState();
    expect(s.hives.map((h) => h.id)).toEqual(["a", "d"]);
    expect(s.loaded).toBe(true);
    expect(log.mock.calls.map((c) => String(c[0]))).toEqual([
      '[hives] hive_list element 1 (id "bad") left out:',
      '[hives] hive_list element 2 (id "c") left out:',
    ]);
  });

  it("a failing hive_list marks the store loaded with no hives", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    host.handlers.hive_list = () => {
      throw { kind: "sqlite", message: "disk I/O error" };
    };
    await useOpenHivesStore.getState().loadAll();
    expect(useOpenHivesStore.getState()).toMatchObject({ loaded: true, hives: [] });
    expect(log).toHaveBeenCalledWith("[hives] hive_list failed", { kind: "sqlite", message: "disk I/O error" });
  });

  it("an answer that is not a list leaves the store unloaded", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    host.handlers.hive_list = () => ({ hives: [] });
    await useOpenHivesStore.getState().loadAll();
    expect(useOpenHivesStore.getState().loaded).toBe(false);
  });
});

describe("closing", () => {
  beforeEach(async () => {
    host.handlers.hive_list = () => [hive("a"), hive("b"), hive("c")];
    kv.current_hive_id = "b";
    await useOpenHivesStore.getState().loadAll();
  });

  it("closing the current tab makes the first remaining one current and remembers it", async () => {
    expect(await useOpenHivesStore.getState().requestClose("b")).toEqual({ needsConfirmation: false });
    expect(useOpenHivesStore.getState().hives.map((h) => h.id)).toEqual(["a", "c"]);
    expect(useOpenHivesStore.getState().currentHiveId).toBe("a");
    expect(host.callsOf("hive_archive")).toEqual([{ id: "b" }]);
    expect(kv.current_hive_id).toBe("a");
  });

  it("closing the last tab remembers the empty text", async () => {
    for (const id of ["a", "b", "c"]) await useOpenHivesStore.getState().closeConfirmed(id);
    expect(useOpenHivesStore.getState().currentHiveId).toBeNull();
    expect(kv.current_hive_id).toBe("");
  });

  it("a hive with workers asks for confirmation and changes nothing", async () => {
    useWorkerCounts.getState().setCount("c", 2);
    expect(await useOpenHivesStore.getState().requestClose("c")).toEqual({ needsConfirmation: true });
    expect(useOpenHivesStore.getState().hives).toHaveLength(3);
    expect(host.callsOf("hive_archive")).toEqual([]);
  });

  it("a failed archive still closes the tab", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    host.handlers.hive_archive = () => {
      throw { kind: "not_found", message: "hive a" };
    };
    await useOpenHivesStore.getState().requestClose("a");
    expect(useOpenHivesStore.getState().hives.map((h) => h.id)).toEqual(["b", "c"]);
  });
});

describe("activate, home, resume, reorder", () => {
  beforeEach(async () => {
    host.handlers.hive_list = () => [hive("a"), hive("b")];
    await useOpenHivesStore.getState().loadAll();
  });

  it("activate stores the current hive only when it changes, and leaves the home view", () => {
    const store = useOpenHivesStore.getState();
    store.goHome();
    store.activate("a");
    expect(useOpenHivesStore.getState().homeView).toBe(false);
    expect(host.callsOf("app_kv_set")).toEqual([]);
    store.activate("b");
    store.activate("unknown");
    expect(host.callsOf("app_kv_set")).toEqual([{ key: "current_hive_id", value: "b" }]);
    expect(useOpenHivesStore.getState().currentHiveId).toBe("b");
  });

  it("resume fetches a hive that is not open, appends it and makes it current", async () => {
    host.handlers.hive_get = (a) => hive(String(a.id));
    const entry = await useOpenHivesStore.getState().resume("z");
    expect(entry?.id).toBe("z");
    expect(useOpenHivesStore.getState().hives.map((h) => h.id)).toEqual(["a", "b", "z"]);
    expect(kv.current_hive_id).toBe("z");
  });

  it.each([
    ["fails", () => { throw "hive z"; }],
    ["does not validate", () => hive("z", { created_at: 1.5 })],
  ])("resume answers null when hive_get %s", async (_label, handler) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    host.handlers.hive_get = handler;
    expect(await useOpenHivesStore.getState().resume("z")).toBeNull();
    expect(useOpenHivesStore.getState().hives).toHaveLength(2);
  });

  it("reorder takes only a permutation of the open tabs", () => {
    useOpenHivesStore.getState().reorder(["b", "a"]);
    expect(useOpenHivesStore.getState().hives.map((h) => h.id)).toEqual(["b", "a"]);
    useOpenHivesStore.getState().reorder(["a"]);
    useOpenHivesStore.getState().reorder(["a", "a"]);
    expect(useOpenHivesStore.getState().hives.map((h) => h.id)).toEqual(["b", "a"]);
  });

  it("updateLayout keeps the layout and saves it", () => {
    useOpenHivesStore.getState().updateLayout("a", '{"grid":{}}');
    expect(useOpenHivesStore.getState().hives[0]?.layoutJson).toBe('{"grid":{}}');
    expect(host.callsOf("hive_update_layout")).toEqual([{ id: "a", layoutJson: '{"grid":{}}' }]);
  });
});
