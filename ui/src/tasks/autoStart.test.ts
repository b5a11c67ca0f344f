import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "../testing/fakeHost";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { startFocusedTask } from "./autoStart";
import { useTasksStore } from "./tasksStore";

const row = (id: string, status: string) => ({ id, hive_id: "h", title: id, status, position: 1, created_at: 1 });
const hive = (currentTaskId: string | null) => ({ id: "h", name: "h", path: "/h", color: "jade", createdAt: 0, updatedAt: 0, layoutJson: null, cwd: null, shell: null, currentRoomPreset: null, currentTaskId });

afterEach(() => {
  delete window.__QUELLORN__;
  vi.restoreAllMocks();
});

describe("starting the focused task when its hive opens", () => {
  it.each([
    ["backlog", 1, "active"],
    ["review", 0, "review"],
  ])("a focused task in %s is updated %i times", async (status, updates, after) => {
    const host = installFakeHost({
      tasks_list: () => [row("t1", status)],
      tasks_update: (a) => ({ ...row("t1", String((a.input as { status: string }).status)) }),
    });
    useTasksStore.setState({ tasks: [], loadedForHive: {}, filtersByHive: {}, loadingError: null });
    useOpenHivesStore.setState({ hives: [hive("t1")] });
    await startFocusedTask("h");
    expect(host.callsOf("tasks_update")).toHaveLength(updates);
    expect(useTasksStore.getState().tasks[0]!.status).toBe(after);
  });

  it("does nothing for a hive without a focused task", async () => {
    const host = installFakeHost({});
    useOpenHivesStore.setState({ hives: [hive(null)] });
    await startFocusedTask("h");
    expect(host.calls).toEqual([]);
  });
});
