import { afterEach, expect, it, vi } from "vitest";
import { installFakeHost } from "../../testing/fakeHost";
import { useOpenHivesStore } from "../hives/openHivesStore";
import { createDebouncedSave, trackLayoutSave } from "./layoutSaver";

afterEach(() => vi.useRealTimers());

it("stores a layout changed just before the hive closes, ahead of the archive", async () => {
  vi.useFakeTimers();
  const host = installFakeHost({ hive_archive: () => null, hive_update_layout: () => null, app_kv_set: () => null });
  useOpenHivesStore.setState({
    hives: [{ id: "h1", name: "H", path: "/h", color: "jade", layoutJson: null } as never],
    currentHiveId: "h1",
    homeView: false,
    loaded: true,
  });
  const saver = createDebouncedSave((text) => useOpenHivesStore.getState().updateLayout("h1", text));
  const untrack = trackLayoutSave("h1", saver);
  saver.schedule(() => '{"grid":1}');
  vi.advanceTimersByTime(100);
  await useOpenHivesStore.getState().closeConfirmed("h1");
  expect(host.calls.filter((c) => c.name.startsWith("hive_")).map((c) => [c.name, c.args])).toEqual([
    ["hive_update_layout", { id: "h1", layoutJson: '{"grid":1}' }],
    ["hive_archive", { id: "h1" }],
  ]);
  vi.advanceTimersByTime(1000);
  expect(host.callsOf("hive_update_layout")).toHaveLength(1);
  untrack();
});
