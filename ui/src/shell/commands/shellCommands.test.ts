import { act, cleanup, renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useRecentsStore } from "../../hives-home/recentsStore";
import { installFakeHost, type CommandHandler } from "../../testing/fakeHost";
import { useOpenHivesStore } from "../hives/openHivesStore";
import { BUILTIN_BINDINGS } from "../keybindings/builtins";
import { usePaletteStore } from "../paletteStore";
import { registerToastSink } from "../toast/toastSink";
import { useCommandRegistry, type Command } from "./commandRegistry";
import { paletteRows } from "./paletteRows";
import { recentHiveCommands, shellCommands, toggleFullscreen, useWorkspaceCommands } from "./shellCommands";

function useCommandRegistryWith(commands: Command[]) {
  for (const c of commands) useCommandRegistry.getState().register(c);
  return useCommandRegistry.getState();
}

describe("shell commands", () => {
  it("open the palette's empty list with New Hive first", () => {
    expect(paletteRows(shellCommands(), "", []).map((c) => c.label)).toEqual([
      "New Hive", "Close current Hive", "Toggle Vidov Drawer", "Previous Hive tab", "Next Hive tab",
      "Split right", "Split down", "Close active pane",
    ]);
  });

  it("have unique ids, nine switches and one per right-sidebar panel", () => {
    const ids = shellCommands().map((c) => c.id);
    expect(new Set(ids).size).toBe(ids.length);
    expect(ids.filter((id) => id.startsWith("hive.switch-by-index."))).toHaveLength(9);
    expect(ids.filter((id) => id.startsWith("view.panel."))).toHaveLength(9);
  });

  it("cover the built-in bindings the shell owns", () => {
    const ids = new Set(shellCommands().map((c) => c.id));
    const owned = BUILTIN_BINDINGS.map((b) => b.command).filter((c) => ids.has(c));
    expect(owned).toEqual(expect.arrayContaining(["palette.open", "hive.new", "panes.split-down", "view.toggleRightSidebar", "app.toggle-fullscreen"]));
  });
});

describe("toggling full screen", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ["windowed", false, true],
    ["full screen", true, false],
  ])("from %s asks the window and sets the opposite", async (_, current, wanted) => {
    const host = installFakeHost({ "plugin:window|is_fullscreen": () => current, "plugin:window|set_fullscreen": () => null });
    expect(await useCommandRegistryWith(shellCommands()).runCommand("app.toggle-fullscreen")).toBe(true);
    expect(host.callsOf("plugin:window|is_fullscreen")).toEqual([{ label: "main" }]);
    expect(host.callsOf("plugin:window|set_fullscreen")).toEqual([{ label: "main", value: wanted }]);
  });

  const refuse = (failure: string) => () => {
    throw failure;
  };
  it.each([
    ["the window cannot say", { "plugin:window|is_fullscreen": refuse("no window") }, 0],
    ["the window refuses", { "plugin:window|is_fullscreen": () => false, "plugin:window|set_fullscreen": refuse("refused") }, 1],
  ] as [string, Record<string, CommandHandler>, number][])("logs the failure when %s, and the command itself still succeeds", async (_, handlers, setCalls) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const host = installFakeHost(handlers);
    await expect(toggleFullscreen()).resolves.toBeUndefined();
    expect(host.callsOf("plugin:window|set_fullscreen")).toHaveLength(setCalls);
    expect(error).toHaveBeenCalledWith("[command:app.toggle-fullscreen] failed", expect.anything());
  });
});

const recent = (hive_id: string, name: string) => ({
  hive_id, path: `/p/${hive_id}`, name, color: "jade", layout_json: null, cli_distribution_json: null, last_opened_at: 1, bookmarked: false,
});

describe("open recent Hive commands", () => {
  afterEach(() => {
    cleanup();
    useOpenHivesStore.setState({ hives: [], currentHiveId: null, homeView: false });
    useRecentsStore.setState({ recents: [], bookmarks: [] });
    usePaletteStore.setState({ open: false });
    vi.restoreAllMocks();
  });

  it("are one per recent hive, in the backend's order", () => {
    const commands = recentHiveCommands([recent("b", "Beta"), recent("a", "Alpha")]);
    expect(commands.map((c) => [c.id, c.label, c.category])).toEqual([
      ["hive.open-recent.b", "Open recent Hive: Beta", "hive"],
      ["hive.open-recent.a", "Open recent Hive: Alpha", "hive"],
    ]);
  });

  it("open an archived hive with the shell's toast saying it is gone", async () => {
    const toasts: unknown[] = [];
    const unregister = registerToastSink((t) => toasts.push(t));
    const host = installFakeHost({ hive_get: () => null });
    vi.spyOn(console, "error").mockImplementation(() => {});
    const [command] = recentHiveCommands([recent("gone", "Gone")]);
    await command!.run();
    expect(host.callsOf("hive_get")).toEqual([{ id: "gone" }]);
    expect(toasts).toEqual([{ title: "Hive not found", description: "This Hive may have been archived or removed.", variant: "error" }]);
    unregister();
  });

  it("are read when the shell mounts and again whenever the palette opens", async () => {
    let answer: unknown[] = [recent("a", "Alpha"), { hive_id: "broken" }];
    const host = installFakeHost({
      recent_hives_list: () => answer,
      bookmarks_list_with_meta: () => [],
      read_user_bindings: () => [],
    });
    vi.spyOn(console, "warn").mockImplementation(() => {});
    renderHook(() => useWorkspaceCommands());
    const openRecentIds = () => [...useCommandRegistry.getState().commands.keys()].filter((id) => id.startsWith("hive.open-recent."));
    await waitFor(() => expect(openRecentIds()).toEqual(["hive.open-recent.a"]));
    expect(host.callsOf("recent_hives_list")).toEqual([{ limit: 5 }]);

    answer = [recent("c", "Gamma"), recent("a", "Alpha")];
    act(() => usePaletteStore.getState().setOpen(true));
    await waitFor(() => expect(openRecentIds()).toEqual(["hive.open-recent.c", "hive.open-recent.a"]));
    expect(useCommandRegistry.getState().commands.get("hive.open-recent.c")?.label).toBe("Open recent Hive: Gamma");

    answer = [];
    act(() => usePaletteStore.getState().setOpen(false));
    act(() => usePaletteStore.getState().setOpen(true));
    await waitFor(() => expect(openRecentIds()).toEqual([]));
    expect(host.callsOf("recent_hives_list")).toHaveLength(3);
  });
});
