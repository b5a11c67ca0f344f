import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeFetch, installFakeHost, type FakeHost } from "../testing/fakeHost";
import { appBus } from "./appBus";
import { useOpenHivesStore } from "./hives/openHivesStore";
import { forwardOpenAt, onHiveLaunched } from "./mainScreenEffects";

const record = (id: string, color: string) => ({
  id,
  name: `Hive ${id}`,
  path: `/w/${id}`,
  color,
  layout_json: null,
  current_room_preset: null,
  shell_path: null,
  created_at: 1,
  updated_at: 2,
  archived_at: null,
});

let host: FakeHost;
beforeEach(() => {
  host = installFakeHost({ hive_get: (a) => record(String(a.id), a.id === "h1" ? "#00ff00" : "jade"), app_kv_set: () => null });
  useOpenHivesStore.setState({ hives: [], currentHiveId: null, homeView: true, loaded: true });
});
afterEach(() => {
  delete window.__QUELLORN__;
});

describe("editor:open-at", () => {
  it("becomes editor.openFile, and an empty path emits nothing", () => {
    const opened = vi.fn();
    const off = appBus.on("editor.openFile", opened);
    forwardOpenAt({ file_path: "", line: 1, column: 1 });
    forwardOpenAt({ file_path: "src/a.ts", line: 4, column: 2 });
    off();
    expect(opened.mock.calls).toEqual([[{ filePath: "src/a.ts", cursor: { line: 4, column: 2 } }]]);
  });
});

describe("a launched hive", () => {
  it("resumes the hive and registers it with the service, with a hex colour only", async () => {
    const { requests } = installFakeFetch({ "POST /hives": { status: 201, body: {} } });
    await onHiveLaunched("h1");
    await onHiveLaunched("h2");
    expect(useOpenHivesStore.getState()).toMatchObject({ currentHiveId: "h2", homeView: false });
    expect(requests.map((r) => JSON.parse(String(r.init.body)))).toEqual([
      { id: "h1", name: "Hive h1", path: "/w/h1", color: "#00ff00" },
      { id: "h2", name: "Hive h2", path: "/w/h2" },
    ]);
  });

  it("a failing registration is ignored, and an unknown hive is not registered", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { requests } = installFakeFetch({ "POST /hives": { status: 500, body: {} } });
    await expect(onHiveLaunched("h1")).resolves.toBeUndefined();
    host.handlers.hive_get = () => {
      throw "hive gone";
    };
    await onHiveLaunched("gone");
    expect(requests).toHaveLength(1);
  });
});
