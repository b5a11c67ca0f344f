import * as Tooltip from "@radix-ui/react-tooltip";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "../../testing/fakeHost";
import { useTaskDetailStore } from "../../tasks/taskDetailStore";
import { statusBarTitle, statusBarTooltip } from "../../tasks/taskTexts";
import { useTasksStore } from "../../tasks/tasksStore";
import { makeHive, makeTask, resetTaskStores } from "../../tasks/testTasks";
import { useOpenHivesStore } from "../hives/openHivesStore";
import { StatusBar } from "./StatusBar";

const LONG = "Replace every fence post along the northern orchard edge";

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  installFakeHost({});
  resetTaskStores([makeTask("t1", { title: LONG, status: "review", priority: "high" })], [makeHive("h1", { path: "", currentTaskId: "t1" }), makeHive("h2", { path: "" })], "h1");
});
afterEach(() => {
  cleanup();
  delete window.__QUELLORN__;
  vi.restoreAllMocks();
});

const renderBar = () =>
  render(
    <Tooltip.Provider>
      <StatusBar />
    </Tooltip.Provider>,
  );

describe("the linked task in the status bar", () => {
  it("shows the current hive's task cut to 40 characters and opens it in the drawer", () => {
    renderBar();
    const entry = screen.getByRole("button", { name: `Open linked task: ${LONG}` });
    expect(entry.textContent).toBe(`${LONG.slice(0, 39)}…`);
    fireEvent.click(entry);
    expect(useTaskDetailStore.getState().openTaskId).toBe("t1");
  });

  it("follows the current hive and its focus, and waits for the task to be loaded", () => {
    renderBar();
    act(() => useOpenHivesStore.getState().activate("h2"));
    expect(screen.queryByRole("button", { name: /^Open linked task/ })).toBeNull();
    act(() => useOpenHivesStore.getState().setCurrentTaskId("h2", "t9"));
    expect(screen.queryByRole("button", { name: /^Open linked task/ })).toBeNull();
    act(() => useTasksStore.setState({ tasks: [...useTasksStore.getState().tasks, makeTask("t9", { title: "Short" })] }));
    expect(screen.getByRole("button", { name: "Open linked task: Short" }).textContent).toBe("Short");
  });

  it.each([
    ["x".repeat(40), "x".repeat(40)],
    ["x".repeat(41), `${"x".repeat(39)}…`],
    [`${"x".repeat(37)}   tail`, `${"x".repeat(37)}…`],
  ])("cuts %j to %j", (title, shown) => {
    expect(statusBarTitle(title)).toBe(shown);
  });

  it("names the status and the priority in the tooltip", () => {
    expect(statusBarTooltip({ title: "Fence", status: "review", priority: "high" })).toBe("Fence — Review · High priority");
  });
});

describe("the git branch in the status bar", () => {
  // The backend's git commands see only folders registered as a hive's root, as after a
  // restart, when no pane of the hive has registered its folder yet.
  const gitOnlyInRegisteredRoots = (repos: Record<string, string | null>) => {
    const registered = new Set<string>();
    return installFakeHost({
      fs_register_hive_root: ({ root }) => {
        registered.add(String(root));
        return root;
      },
      git_is_repo: ({ root }) => registered.has(String(root)) && String(root) in repos,
      git_branch_current: ({ root }) => (registered.has(String(root)) ? repos[String(root)] : Promise.reject("outside every hive root")),
    });
  };

  it.each<{ folder: string; repos: Record<string, string | null>; shown: string | null }>([
    { folder: "a repository on a branch", repos: { "/p/h1": "trunk" }, shown: "trunk" },
    { folder: "a repository with a detached HEAD", repos: { "/p/h1": null }, shown: null },
    { folder: "a folder that is no repository", repos: {}, shown: null },
  ])("for $folder shows $shown, registering the hive's folder first", async ({ repos, shown }) => {
    const host = gitOnlyInRegisteredRoots(repos);
    act(() => useOpenHivesStore.setState({ hives: [makeHive("h1")], currentHiveId: "h1" }));
    renderBar();
    await vi.waitFor(() => expect(host.callsOf("git_is_repo")).toHaveLength(1));
    if (shown) expect(await screen.findByRole("button", { name: `Git branch — ${shown}` })).toBeTruthy();
    await act(async () => {});
    expect(screen.queryByRole("button", { name: /^Git branch/ })?.textContent ?? null).toBe(shown);
    expect(host.callsOf("fs_register_hive_root")).toEqual([{ hiveId: "h1", root: "/p/h1" }]);
  });
});
