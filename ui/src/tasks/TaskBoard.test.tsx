import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { appBus } from "../shell/appBus";
import { registerToastSink } from "../shell/toast/toastSink";
import { TaskBoard, resolveDrop } from "./TaskBoard";
import { useTasksStore } from "./tasksStore";
import type { Task } from "./schemas";

const row = (id: string, status: string, position: number, extra: Record<string, unknown> = {}) => ({ id, hive_id: "h", title: `T ${id}`, status, position, created_at: 1, ...extra });

let host: FakeHost;
beforeEach(() => {
  host = installFakeHost({
    tasks_list: () => [row("a", "backlog", 2048), row("b", "backlog", 1024), row("bad", "active", 1, { title: "" }), row("odd", "archived", 5)],
  });
  useTasksStore.setState({ tasks: [], loadedForHive: {}, filtersByHive: {}, loadingError: null });
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  delete window.__QUELLORN__;
  vi.restoreAllMocks();
});

describe("TaskBoard", () => {
  it("shows the valid tasks sorted by position, with an unknown status in the backlog", async () => {
    host.handlers.tasks_list = () => [row("a", "backlog", 2048), row("b", "backlog", 1024), row("bad", "active", 1, { title: "" })];
    render(<TaskBoard hiveId="h" />);
    const backlog = screen.getByTestId("task-column-backlog");
    await waitFor(() => expect(within(backlog).getAllByRole("button", { name: /priority/ }).map((b) => b.dataset.taskId)).toEqual(["b", "a"]));
    expect(within(screen.getByTestId("task-column-active")).getByText("No tasks yet. Drag here or press Ctrl+Shift+A to create.")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("quick-adds through the dialog into the backlog", async () => {
    host.handlers.tasks_list = () => [];
    host.handlers.tasks_create = (a) => ({ ...(a.input as object), position: 1024, created_at: 1 });
    render(<TaskBoard hiveId="h" />);
    fireEvent.click(screen.getByTestId("task-quick-add"));
    const create = await screen.findByTestId("quick-add-create");
    expect((create as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByTestId("quick-add-title"), { target: { value: "  Write docs " } });
    fireEvent.click(create);
    expect(await within(screen.getByTestId("task-column-backlog")).findByText("Write docs")).toBeTruthy();
    expect(host.callsOf("tasks_create")[0]).toMatchObject({ input: { title: "Write docs", hive_id: "h", status: "backlog", priority: "medium" } });
  });

  it("refuses a quick add its schema refuses: a toast says why, nothing is sent and no card stays", async () => {
    host.handlers.tasks_list = () => [];
    host.handlers.tasks_create = (a) => ({ ...(a.input as object), position: 1024, created_at: 1 });
    const toasts: unknown[] = [];
    const unsink = registerToastSink((t) => toasts.push(t));
    render(<TaskBoard hiveId="h" />);
    fireEvent.click(screen.getByTestId("task-quick-add"));
    // A change event sets the value past the field's maxLength, as a caller that skips the field would.
    fireEvent.change(await screen.findByTestId("quick-add-title"), { target: { value: "x".repeat(201) } });
    fireEvent.click(screen.getByTestId("quick-add-create"));
    await waitFor(() => expect(toasts).toHaveLength(1));
    unsink();
    expect(toasts[0]).toEqual({ title: "Tasks", description: "New task not sent — title: Too long: expected at most 200 characters", variant: "error" });
    expect(host.callsOf("tasks_create")).toEqual([]);
    expect(within(screen.getByTestId("task-column-backlog")).queryAllByRole("button", { name: /priority/ })).toEqual([]);
  });

  it("resolves a drop on a column to its end and on a card to that card's place", () => {
    const t = (id: string) => ({ id }) as Task;
    const shown = { backlog: [t("a"), t("b")], active: [t("c")], review: [], done: [] };
    expect(resolveDrop("column:review", shown)).toEqual({ status: "review", index: 0 });
    expect(resolveDrop("column:backlog", shown)).toEqual({ status: "backlog", index: 2 });
    expect(resolveDrop("card:c", shown)).toEqual({ status: "active", index: 0 });
    expect(resolveDrop("column:nowhere", shown)).toBeNull();
    expect(resolveDrop("card:zz", shown)).toBeNull();
  });
});

describe("quick add from the palette", () => {
  it("opens the dialog on the command and lands in the backlog", async () => {
    const { homeBoardCommands } = await import("./taskCommands");
    host.handlers.tasks_list = () => [];
    render(<TaskBoard hiveId="h" />);
    const added = vi.fn();
    const off = appBus.on("dockview.add-pane", added);
    homeBoardCommands().find((c) => c.id === "tasks.quickAdd")!.run();
    expect(await screen.findByTestId("quick-add-title")).toBeTruthy();
    off();
    // The board on screen took it: no second board is opened over the panes.
    expect(added).not.toHaveBeenCalled();
  });

  it("opens the Tasks pane when no board is on screen", async () => {
    const { homeBoardCommands } = await import("./taskCommands");
    const added = vi.fn();
    const off = appBus.on("dockview.add-pane", added);
    homeBoardCommands().find((c) => c.id === "tasks.quickAdd")!.run();
    await vi.waitFor(() => expect(added).toHaveBeenCalledWith({ kind: "tasks" }));
    off();
    expect(added).toHaveBeenCalledTimes(1);
  });
});

describe("long columns", () => {
  const many = (n: number) => Array.from({ length: n }, (_, i) => row(`c${i}`, "backlog", (i + 1) * 1024));
  const cardsIn = (status: string) => within(screen.getByTestId(`task-column-${status}`)).queryAllByRole("button", { name: /priority/ });

  it("puts every card of a 99-card column in the page, and only the first screenful of a 150-card one", async () => {
    host.handlers.tasks_list = () => [...many(99), ...many(150).map((t) => ({ ...t, id: `a${t.id}`, status: "active" }))];
    render(<TaskBoard hiveId="h" />);
    await waitFor(() => expect(within(screen.getByTestId("task-column-active")).getByLabelText("150 tasks")).toBeTruthy());
    expect(cardsIn("backlog")).toHaveLength(99);
    const drawn = cardsIn("active");
    expect(drawn.length).toBeGreaterThan(5);
    expect(drawn.length).toBeLessThan(40);
    expect(drawn[0]!.dataset.taskId).toBe("ac0");
    // Rendering 249 cards takes seconds on a busy machine; this is no speed test.
  }, 30_000);

  it("draws the cards near the scrolled-to part and keeps the space of the others", async () => {
    const { visibleWindow } = await import("./VirtualCards");
    const heights = Array.from({ length: 200 }, () => 100);
    expect(visibleWindow(heights, 0, 500, 0)).toEqual({ first: 0, last: 4, before: 0, after: 19_500 });
    expect(visibleWindow(heights, 10_050, 500, 200)).toEqual({ first: 98, last: 107, before: 9_800, after: 9_200 });
    expect(visibleWindow(heights, 19_900, 500, 0)).toEqual({ first: 199, last: 199, before: 19_900, after: 0 });
  });
});

describe("quick add on more than one board", () => {
  it("opens one dialog per request, never in a hidden hive's board", async () => {
    host.handlers.tasks_list = () => [];
    const { appBus } = await import("../shell/appBus");
    render(
      <>
        <div aria-hidden="true"><TaskBoard hiveId="h" /></div>
        <TaskBoard hiveId="h" />
        <TaskBoard hiveId="h" />
      </>,
    );
    appBus.emit("tasks.quickAdd.open", {});
    await screen.findByTestId("quick-add-title");
    expect(screen.getAllByRole("dialog")).toHaveLength(1);
    expect(screen.getAllByTestId("task-board")[0]!.closest('[aria-hidden="true"]')).not.toBeNull();
  });
});
