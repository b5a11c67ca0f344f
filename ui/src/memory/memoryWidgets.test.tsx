import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { widgetRegistry } from "../shell/grid/widgetRegistry";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { registerMemoryPanes } from "./memoryWidgets";

afterEach(cleanup);

describe("the memory pane kinds", () => {
  registerMemoryPanes();
  const hive = { id: "h-empty", name: "Empty", path: "", color: "jade", createdAt: 0, updatedAt: 0, layoutJson: null, cwd: null, shell: null, currentRoomPreset: null, currentTaskId: null };
  it.each([
    ["memory", {}, "Memory pane is missing required param (hiveId)."],
    ["memory", { hiveId: "h-empty" }, "Hive has no path yet — open a folder to enable memory."],
    ["memory", { hiveId: "h-unknown" }, "Hive has no path yet — open a folder to enable memory."],
    ["memory_graph", {}, "Memory Graph is missing required param (hiveId)."],
    ["memory_graph", { hiveId: "h-empty" }, "Hive has no path yet — open a folder to enable memory graph."],
  ])("%s with %j says what is missing", (kind, params, text) => {
    useOpenHivesStore.setState({ hives: [hive] });
    const Pane = widgetRegistry.get(kind);
    if (!Pane) throw new Error(`no ${kind}`);
    render(<Pane params={params} />);
    expect(screen.getByText(text)).toBeTruthy();
  });
});
