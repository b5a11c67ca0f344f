import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { useMainScreenEffects } from "../shell/mainScreenEffects";
import { appBus } from "../shell/appBus";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { startFocusedTask, useFocusedTaskAutoStart } from "./autoStart";
import { makeHive, resetTaskStores } from "./testTasks";
import { useTasksStore } from "./tasksStore";

const row = (id: string, status: string) => ({ id, hive_id: "h", title: id, status, position: 1, created_at: 1 });

let host: FakeHost;
beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  host = installFakeHost({});
});
afterEach(() => {
  cleanup();
  delete window.__QUELLORN__;
  vi.restoreAllMocks();
});

describe("starting the focused task when its hive opens", () => {
  it.each([
    ["backlog", 1, "active"],
    ["review", 0, "review"],
  ])("a focused task in %s, loaded first, is updated %i times", async (status, updates, after) => {
    host.handlers.tasks_list = () => [row("t1", status)];
    host.handlers.tasks_update = (a) => ({ ...row("t1", String((a.input as { status: string }).status)), started_at: 5 });
    resetTaskStores([], [makeHive("h", { currentTaskId: "t1" })], "h");
    await startFocusedTask("h");
    expect(host.callsOf("tasks_list")).toEqual([{ hiveId: "h" }]);
    expect(host.callsOf("tasks_update")).toEqual(updates ? [{ input: { id: "t1", status: "active" } }] : []);
    expect(useTasksStore.getState().tasks[0]!.status).toBe(after);
  });

  it("does nothing for a hive without a focused task", async () => {
    resetTaskStores([], [makeHive("h")], "h");
    await startFocusedTask("h");
    expect(host.calls).toEqual([]);
  });

  it("listens to the hive being opened and only logs a failed update", async () => {
    host.handlers.tasks_list = () => [row("t1", "backlog")];
    host.handlers.tasks_update = () => {
      throw { kind: "sqlite", message: "locked" };
    };
    resetTaskStores([], [makeHive("h", { currentTaskId: "t1" })], "h");
    renderHook(() => useFocusedTaskAutoStart());
    await act(async () => {
      appBus.emit("hive.opened", { hiveId: "h" });
      await vi.waitFor(() => expect(console.error).toHaveBeenCalledWith("[tasks] auto-transition backlog→active failed", expect.anything()));
    });
    expect(useTasksStore.getState().tasks[0]!.status).toBe("backlog");
  });
});

describe("deleting the task a hive is focused on", () => {
  it("clears the focus and warns when it was the current hive's", async () => {
    host.handlers.tasks_delete = () => null;
    host.handlers.hive_list = () => [];
    resetTaskStores([{ ...row("t1", "active"), hive_id: "h" } as never], [makeHive("h", { currentTaskId: "t1" }), makeHive("o", { currentTaskId: "t2" })], "h");
    const toast = vi.fn();
    renderHook(() => useMainScreenEffects(toast));
    // The hive list the effects load on mount must not replace the hives of this test.
    await act(async () => {
      await Promise.resolve();
    });
    useOpenHivesStore.setState({ hives: [makeHive("h", { currentTaskId: "t1" }), makeHive("o", { currentTaskId: "t2" })], currentHiveId: "h" });
    await act(() => useTasksStore.getState().remove("t1"));
    expect(useOpenHivesStore.getState().hives.map((h) => h.currentTaskId)).toEqual([null, "t2"]);
    expect(toast).toHaveBeenCalledWith({ title: "Linked task was deleted", description: "The Hive is no longer focused on any task.", variant: "warning" });
  });
});
