import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { appBus } from "../shell/appBus";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { positionBetween, positionForInsert } from "./positionMath";
import { cardDescription, columnOf, matchesFilters, tagColor, DEFAULT_FILTERS } from "./taskTexts";
import { columnTasks, useTasksStore } from "./tasksStore";
import type { Task } from "./schemas";
import { InputRefused } from "./checkedInput";
import { tasksApi } from "./tasksApi";

const col = (...positions: number[]) => positions.map((position, i) => ({ id: `c${i}`, position }));

describe("position maths", () => {
  it.each([
    ["end of an empty column", col(), 0, 1024],
    ["between 1024 and 2048", col(1024, 2048), 1, 1536],
    ["above a first card at 1024", col(1024), 0, 0],
    ["above a first card at 0", col(0, 1024), 0, -1024],
    ["after the last card", col(1024, 2048), 2, 3072],
  ])("%s", (_what, column, index, expected) => {
    expect(positionForInsert(column, index)).toEqual({ position: expected, renumbered: null });
  });

  it("renumbers a column whose neighbours are closer than 1e-6 and places the card between the new ones", () => {
    const placed = positionForInsert(col(1, 1 + 1e-7, 5), 1);
    expect(placed.renumbered?.map((c) => c.position)).toEqual([1024, 2048, 3072]);
    expect(placed.position).toBe(1536);
    expect(positionBetween(undefined, undefined)).toBe(1024);
  });
});

describe("task texts", () => {
  it("cuts descriptions over 100 code units, dropping trailing space", () => {
    expect(cardDescription("x".repeat(100))).toBe("x".repeat(100));
    expect(cardDescription("x".repeat(99) + " " + "y")).toBe("x".repeat(99) + "…");
  });

  it("gives a tag the same one of twelve colours every time", () => {
    expect(tagColor("ui")).toBe(tagColor("ui"));
    // djb2-xor of "a": (5381*33) ^ 97 = 177604 → 177604 % 12 = 4.
    expect(tagColor("a")).toBe("var(--red-400)");
    expect(new Set(["a", "b", "c", "d", "e", "f", "g", "h"].map(tagColor)).size).toBeGreaterThan(1);
  });

  it("filters by priority, worker and every tag; unknown statuses go to the backlog", () => {
    const t = task("t", { priority: "high", assigned_worker_id: "w1", tags: ["ui", "bug"] });
    expect(matchesFilters(t, DEFAULT_FILTERS)).toBe(true);
    expect(matchesFilters(t, { priority: ["high", "low"], worker_id: "w1", tags: ["ui", "bug"] })).toBe(true);
    expect(matchesFilters(t, { ...DEFAULT_FILTERS, priority: ["low"] })).toBe(false);
    expect(matchesFilters(t, { ...DEFAULT_FILTERS, worker_id: "w2" })).toBe(false);
    expect(matchesFilters(t, { ...DEFAULT_FILTERS, tags: ["ui", "docs"] })).toBe(false);
    expect(columnOf({ status: "weird" as never })).toBe("backlog");
  });
});

function task(id: string, extra: Partial<Task> = {}): Task {
  return {
    id, hive_id: "h", parent_task_id: null, title: `Task ${id}`, description: "", status: "backlog", priority: "medium",
    position: 1024, tags: [], assigned_worker_id: null, required_capability: null, deps: [], acceptance_criteria: [],
    created_at: 1, started_at: null, completed_at: null, room_preset_id: null, ...extra,
  };
}

let host: FakeHost;
beforeEach(() => {
  host = installFakeHost();
  useTasksStore.setState({ tasks: [], loadedForHive: {}, filtersByHive: {}, loadingError: null });
  useOpenHivesStore.setState({ hives: [], currentHiveId: null });
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  delete window.__QUELLORN__;
  vi.restoreAllMocks();
});

describe("loading", () => {
  it("shows every valid task when one fails its schema", async () => {
    host.handlers.tasks_list = () => [
      { id: "a", title: "A", status: "active", position: 1, created_at: 1 },
      { id: "bad", title: "", status: "active", position: 2, created_at: 1 },
      { id: "c", hive_id: "h", title: "C", status: "done", position: 3, created_at: 1, description: "d" },
    ];
    await useTasksStore.getState().loadFor("h");
    const s = useTasksStore.getState();
    expect(s.tasks.map((t) => t.id)).toEqual(["a", "c"]);
    expect(s.tasks[0]).toMatchObject({ priority: "medium", tags: [], description: "" });
    expect(s.loadedForHive).toEqual({ h: true });
    expect(s.loadingError).toBeNull();
  });

  it("keeps other hives' tasks and reports an answer that is not a list", async () => {
    useTasksStore.setState({ tasks: [task("other", { hive_id: "x" }), task("old")] });
    host.handlers.tasks_list = () => ({ nope: 1 });
    await useTasksStore.getState().loadFor("h");
    expect(useTasksStore.getState().loadingError).toBe("tasks_list: expected an array");
    host.handlers.tasks_list = () => [task("new")];
    await useTasksStore.getState().loadFor("h");
    expect(useTasksStore.getState().tasks.map((t) => t.id)).toEqual(["other", "new"]);
  });
});

describe("optimistic changes", () => {
  it("quick add appends at the end of the column and removes the card when create fails", async () => {
    useTasksStore.setState({ tasks: [task("a", { position: 3000 })] });
    let seen: Task[] = [];
    host.handlers.tasks_create = (args) => {
      seen = useTasksStore.getState().tasks;
      const input = args.input as Record<string, unknown>;
      expect(input).not.toHaveProperty("position");
      return task(String(input.id), { title: "Write", position: 4024 });
    };
    const created = await useTasksStore.getState().quickAdd({ hiveId: "h", title: "Write", status: "backlog", priority: "high" });
    expect(seen.at(-1)).toMatchObject({ title: "Write", position: 4024, priority: "high" });
    expect(created.id).toMatch(/^task_/);
    host.handlers.tasks_create = () => {
      throw { message: "disk full" };
    };
    await expect(useTasksStore.getState().quickAdd({ hiveId: "h", title: "X", status: "backlog", priority: "low" })).rejects.toEqual({ message: "disk full" });
    expect(useTasksStore.getState().tasks.map((t) => t.title)).toEqual(["Task a", "Write"]);
  });

  it("update restores the previous task when the command fails", async () => {
    useTasksStore.setState({ tasks: [task("a")] });
    host.handlers.tasks_update = () => {
      throw "locked";
    };
    await expect(useTasksStore.getState().update({ id: "a", title: "New" })).rejects.toBe("locked");
    expect(useTasksStore.getState().tasks[0]!.title).toBe("Task a");
  });

  it("a drop into a crowded spot renumbers, sends those moves first, and rolls everything back on failure", async () => {
    const start = [task("a", { position: 1 }), task("b", { position: 1 + 1e-7 }), task("m", { status: "active", position: 1024 })];
    useTasksStore.setState({ tasks: start });
    const order: string[] = [];
    host.handlers.tasks_reorder = (args) => {
      const input = args.input as { task_id: string; new_status: string; new_position: number };
      order.push(`${input.task_id}@${input.new_position}`);
      return task(input.task_id, { status: input.new_status as Task["status"], position: input.new_position });
    };
    await useTasksStore.getState().applyDrop({ hiveId: "h", taskId: "m", targetStatus: "backlog", insertIndex: 1 });
    expect(order.slice(0, 2).sort()).toEqual(["a@1024", "b@2048"]);
    expect(order[2]).toBe("m@1536");
    expect(columnTasks(useTasksStore.getState().tasks, "h", "backlog").map((t) => t.id)).toEqual(["a", "m", "b"]);

    useTasksStore.setState({ tasks: start });
    host.handlers.tasks_reorder = (args) => {
      if ((args.input as { task_id: string }).task_id === "m") throw "gone";
      return task("a");
    };
    await expect(useTasksStore.getState().applyDrop({ hiveId: "h", taskId: "m", targetStatus: "backlog", insertIndex: 1 })).rejects.toBe("gone");
    expect(useTasksStore.getState().tasks).toEqual(start);
  });

  it("remove clears the focus of hives on the task and tells the page; a failure restores the list", async () => {
    useTasksStore.setState({ tasks: [task("a"), task("b")] });
    useOpenHivesStore.setState({
      hives: [
        { id: "h1", name: "", path: "", color: "jade", createdAt: 0, updatedAt: 0, layoutJson: null, cwd: null, shell: null, currentRoomPreset: null, currentTaskId: "a" },
      ],
    });
    host.handlers.tasks_delete = () => null;
    const heard = vi.fn();
    const off = appBus.on("task.linked-deleted", heard);
    await useTasksStore.getState().remove("a");
    off();
    expect(heard.mock.calls).toEqual([[{ taskId: "a", hiveIds: ["h1"] }]]);
    expect(useOpenHivesStore.getState().hives[0]!.currentTaskId).toBeNull();
    host.handlers.tasks_delete = () => {
      throw "no";
    };
    await expect(useTasksStore.getState().remove("b")).rejects.toBe("no");
    expect(useTasksStore.getState().tasks.map((t) => t.id)).toEqual(["b"]);
  });
});

describe("inputs checked before they are sent", () => {
  it("completes a new task with its defaults and sends only the members it knows", async () => {
    host.handlers.tasks_create = (args) => task("n", { title: (args.input as { title: string }).title });
    await tasksApi.create({ title: "Plant", hive_id: "h", ...({ position: 7 } as object) });
    expect(host.callsOf("tasks_create")).toEqual([
      { input: { title: "Plant", hive_id: "h", description: "", status: "backlog", priority: "medium", tags: [], deps: [], acceptance_criteria: [] } },
    ]);
  });

  it.each([
    ["a new task of 201 characters", () => tasksApi.create({ title: "x".repeat(201) }), "tasks_create", "New task not sent — title: Too long: expected at most 200 characters"],
    ["a new task in an unknown column", () => tasksApi.create({ title: "x", status: "doing" as never }), "tasks_create", "New task not sent — status:"],
    ["a change with an empty checklist item", () => tasksApi.update({ id: "a", acceptance_criteria: [{ text: "", done: false }] }), "tasks_update", "Task change not sent — acceptance_criteria.0.text:"],
    ["a change of no task", () => tasksApi.update({ id: "", title: "x" }), "tasks_update", "Task change not sent — id:"],
    ["a move to an infinite position", () => tasksApi.move("a", "done", Infinity), "tasks_reorder", "Move not sent — new_position:"],
  ])("refuses %s without calling the backend", async (_what, call, command, message) => {
    host.handlers[command] = () => task("a");
    const failure = await call().then(() => null, (f: unknown) => f);
    expect(failure).toBeInstanceOf(InputRefused);
    expect((failure as Error).message.startsWith(message)).toBe(true);
    expect(host.callsOf(command)).toEqual([]);
    expect(console.error).toHaveBeenCalledWith(`[tasks] ${command} failed`, failure);
  });

  it("a refused quick add or change leaves the store as it was", async () => {
    useTasksStore.setState({ tasks: [task("a")] });
    host.handlers.tasks_create = () => task("b");
    host.handlers.tasks_update = () => task("a");
    await expect(useTasksStore.getState().quickAdd({ hiveId: "h", title: "x".repeat(201), status: "backlog", priority: "low" })).rejects.toBeInstanceOf(InputRefused);
    await expect(useTasksStore.getState().update({ id: "a", title: "" })).rejects.toBeInstanceOf(InputRefused);
    expect(useTasksStore.getState().tasks).toEqual([task("a")]);
    expect(host.calls).toEqual([]);
  });
});
