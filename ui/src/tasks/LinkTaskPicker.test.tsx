import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { appBus } from "../shell/appBus";
import { useCommandRegistry } from "../shell/commands/commandRegistry";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { registerToastSink } from "../shell/toast/toastSink";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { LinkTaskPicker } from "./LinkTaskPicker";
import { homeBoardCommands, useHomeBoardCommands } from "./taskCommands";
import { useTaskDetailStore } from "./taskDetailStore";
import { PICKER_LIMIT, pickerResults, pickerRowDetail } from "./taskPicker";
import { makeHive, makeTask, resetTaskStores } from "./testTasks";

let host: FakeHost;
let toasts: { title: string; description?: string }[];
let unsink: () => void;
const rows = [
  { id: "t1", hive_id: "h1", title: "Prune the apple trees", status: "active", position: 1, created_at: 1 },
  { id: "t2", hive_id: null, title: "Order ladders", status: "backlog", position: 1, created_at: 1 },
  { id: "t3", hive_id: "h2", title: "Paint the shed", status: "done", position: 1, created_at: 1 },
];

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  host = installFakeHost({ tasks_list: () => rows, hive_link_task: (a) => a.taskId, hive_unlink_task: () => null });
  toasts = [];
  unsink = registerToastSink((t) => toasts.push(t));
  resetTaskStores([], [makeHive("h1"), makeHive("h2")], "h2");
});
afterEach(() => {
  cleanup();
  unsink();
  delete window.__QUELLORN__;
  vi.restoreAllMocks();
});

async function openPicker() {
  render(<LinkTaskPicker />);
  act(() => appBus.emit("hive.link-task.open", {}));
  return screen.findByRole("dialog", { name: "Link to task…" });
}

describe("the link picker", () => {
  it("loads every hive's tasks, lists them with their link state and searches by title", async () => {
    const dialog = await openPicker();
    expect(host.callsOf("tasks_list")).toEqual([{ hiveId: null }]);
    expect(within(dialog).getByText("Pick a task to focus this Hive on. Doesn't change the task's primary Hive.")).toBeTruthy();
    const search = within(dialog).getByRole("textbox", { name: "Search tasks" });
    expect(search.getAttribute("placeholder")).toBe("Search tasks across all Hives");
    await waitFor(() => expect(within(dialog).getAllByRole("option")).toHaveLength(3));
    expect(within(dialog).getByText("Backlog · unlinked")).toBeTruthy();
    expect(within(dialog).getByText("Active · linked to a Hive")).toBeTruthy();
    fireEvent.change(search, { target: { value: "shed" } });
    expect(within(dialog).getAllByRole("option").map((o) => o.dataset.taskId)).toEqual(["t3"]);
    fireEvent.change(search, { target: { value: "zebra" } });
    expect(within(dialog).getByText("No tasks match your search.")).toBeTruthy();
  });

  it("says the store is empty when there are no tasks at all", async () => {
    host.handlers.tasks_list = () => [];
    const dialog = await openPicker();
    await waitFor(() => expect(within(dialog).getByText("No tasks yet — create one from the Kanban first.")).toBeTruthy());
  });

  it("moves the highlight with the arrows (clamped) and links the current hive on Enter", async () => {
    const dialog = await openPicker();
    await waitFor(() => expect(within(dialog).getAllByRole("option")).toHaveLength(3));
    const search = within(dialog).getByRole("textbox", { name: "Search tasks" });
    for (const key of ["ArrowUp", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowUp"]) fireEvent.keyDown(search, { key });
    expect(within(dialog).getByRole("option", { selected: true }).dataset.taskId).toBe("t2");
    fireEvent.keyDown(search, { key: "Enter" });
    await waitFor(() => expect(host.callsOf("hive_link_task")).toEqual([{ hiveId: "h2", taskId: "t2" }]));
    expect(useOpenHivesStore.getState().hives.find((h) => h.id === "h2")!.currentTaskId).toBe("t2");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(host.callsOf("task_set_primary_hive")).toEqual([]);
  });

  it("warns and closes without linking when no hive is current", async () => {
    useOpenHivesStore.setState({ currentHiveId: null });
    const dialog = await openPicker();
    fireEvent.click(await within(dialog).findByText("Order ladders"));
    expect(toasts).toEqual([{ title: "No active Hive", description: "Open a Hive before linking a task.", variant: "warning" }]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(host.callsOf("hive_link_task")).toEqual([]);
  });

  it("keeps the hive's new focus when the link command fails", async () => {
    host.handlers.hive_link_task = () => {
      throw { kind: "not_found", message: "hive h2" };
    };
    const dialog = await openPicker();
    fireEvent.click(await within(dialog).findByText("Paint the shed"));
    await waitFor(() => expect(console.error).toHaveBeenCalledWith("[tasks] hive_link_task failed", expect.anything()));
    expect(useOpenHivesStore.getState().hives.find((h) => h.id === "h2")!.currentTaskId).toBe("t3");
  });

  it("lists at most 50, best matches first", () => {
    const many = Array.from({ length: 80 }, (_, i) => makeTask(`m${i}`, { title: i === 70 ? "water" : `wash ${i} water` }));
    expect(pickerResults(many, "  ")).toHaveLength(PICKER_LIMIT);
    expect(pickerResults(many, "  ")[0]!.id).toBe("m0");
    const found = pickerResults(many, "water");
    expect(found).toHaveLength(PICKER_LIMIT);
    expect(found[0]!.id).toBe("m70");
    expect(pickerRowDetail({ status: "review", hive_id: "x" })).toBe("Review · linked to a Hive");
  });
});

describe("palette commands of the task area", () => {
  const run = (id: string) => homeBoardCommands().find((c) => c.id === id)!.run();

  it("registers its commands with the shell while mounted", () => {
    function Host() {
      useHomeBoardCommands();
      return null;
    }
    const { unmount } = render(<Host />);
    const ids = [...useCommandRegistry.getState().commands.keys()];
    expect(ids).toEqual(expect.arrayContaining(["tasks.open", "tasks.quickAdd", "tasks.detail.toggleLast", "hive.link-task", "hive.unlink-task"]));
    expect(useCommandRegistry.getState().commands.get("tasks.detail.toggleLast")).toMatchObject({ label: "Toggle last task detail", category: "panes", shortcut: "Cmd+Shift+T" });
    unmount();
    expect(useCommandRegistry.getState().commands.has("tasks.open")).toBe(false);
  });

  it("asks the pane host for a tasks pane, and opens the picker after the palette closed", async () => {
    const panes = vi.fn();
    const picker = vi.fn();
    const offs = [appBus.on("dockview.add-pane", panes), appBus.on("hive.link-task.open", picker)];
    run("tasks.open");
    expect(panes).toHaveBeenCalledWith({ kind: "tasks" });
    run("hive.link-task");
    expect(picker).not.toHaveBeenCalled();
    await Promise.resolve();
    expect(picker).toHaveBeenCalledTimes(1);
    offs.forEach((off) => off());
  });

  it("toggles the last task's drawer", () => {
    run("tasks.detail.toggleLast");
    expect(useTaskDetailStore.getState().openTaskId).toBeNull();
    useTaskDetailStore.getState().open("t1");
    useTaskDetailStore.getState().setSaveState("error", "boom");
    run("tasks.detail.toggleLast");
    expect(useTaskDetailStore.getState().openTaskId).toBeNull();
    run("tasks.detail.toggleLast");
    expect(useTaskDetailStore.getState()).toMatchObject({ openTaskId: "t1", saveState: "idle", saveError: null });
  });

  it("unlinks the current hive's task, and does nothing when it has none", async () => {
    await run("hive.unlink-task");
    expect(host.callsOf("hive_unlink_task")).toEqual([]);
    useOpenHivesStore.getState().setCurrentTaskId("h2", "t3");
    await run("hive.unlink-task");
    expect(useOpenHivesStore.getState().hives.find((h) => h.id === "h2")!.currentTaskId).toBeNull();
    expect(host.callsOf("hive_unlink_task")).toEqual([{ hiveId: "h2" }]);
  });
});
