import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { DockviewApi } from "dockview";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useAddWorkerDialogStore } from "../../workers-terminals/addWorker/addWorkerStore";
import { appBus } from "../appBus";
import { getHiveGridApi, registerHiveGridApi, unregisterHiveGridApi } from "./gridRegistry";
import { HivePaneContextMenu } from "./HivePaneContextMenu";

afterEach(() => {
  act(() => useAddWorkerDialogStore.getState().cancel());
  cleanup();
});

function openMenu() {
  render(
    <HivePaneContextMenu>
      <div data-testid="pane">pane</div>
    </HivePaneContextMenu>,
  );
  fireEvent.contextMenu(screen.getByTestId("pane"), { clientX: 40, clientY: 60 });
  return screen.getByRole("menu", { name: "Pane actions" });
}

describe("pane context menu", () => {
  it("lists the actions with their Linux shortcuts, the first focused and closing dangerous", () => {
    const menu = openMenu();
    const rows = [...menu.children].map((el) =>
      el.getAttribute("role") === "separator" ? "—" : `${el.querySelector("span")!.textContent}|${el.querySelectorAll("span")[1]?.textContent ?? ""}`,
    );
    expect(rows).toEqual([
      "Add CLI Worker…|Ctrl+Shift+N",
      "—",
      "Split right|Ctrl+\\",
      "Split down|Ctrl+Shift+\\",
      "Set as active|",
      "—",
      "Close pane|Ctrl+W",
    ]);
    expect(document.activeElement?.textContent).toContain("Add CLI Worker…");
    expect(screen.getByRole("menuitem", { name: /Close pane/ }).getAttribute("data-danger")).toBe("true");
  });

  it.each([
    ["Split right", "dockview.split", { dir: "right" }],
    ["Split down", "dockview.split", { dir: "down" }],
    ["Set as active", "dockview.set-active", undefined],
    ["Close pane", "dockview.close-active", undefined],
  ] as const)("%s emits %s and closes the menu", (label, event, payload) => {
    const heard = vi.fn();
    const off = appBus.on(event, heard);
    openMenu();
    fireEvent.click(screen.getByRole("menuitem", { name: new RegExp(label) }));
    off();
    expect(heard).toHaveBeenCalledWith(payload);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("opens the add-worker dialog without a preselected CLI", () => {
    openMenu();
    fireEvent.click(screen.getByRole("menuitem", { name: /Add CLI Worker/ }));
    expect(useAddWorkerDialogStore.getState()).toMatchObject({ open: true, initialCliId: null });
  });

  it("moves with the arrow keys and closes with Escape or a click elsewhere", () => {
    const menu = openMenu();
    fireEvent.keyDown(menu, { key: "ArrowUp" });
    expect(document.activeElement?.textContent).toContain("Close pane");
    fireEvent.keyDown(menu, { key: "ArrowDown" });
    fireEvent.keyDown(menu, { key: "ArrowDown" });
    expect(document.activeElement?.textContent).toContain("Split right");
    fireEvent.keyDown(menu, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();

    fireEvent.contextMenu(screen.getByTestId("pane"));
    expect(screen.getByRole("menu")).toBeTruthy();
    fireEvent.pointerDown(screen.getByTestId("pane"));
    expect(screen.queryByRole("menu")).toBeNull();
  });
});

describe("hive grid registry", () => {
  it("keeps a newer grid of the hive when the older one goes away", () => {
    const older = {} as DockviewApi;
    const newer = {} as DockviewApi;
    registerHiveGridApi("h1", older);
    registerHiveGridApi("h1", newer);
    unregisterHiveGridApi("h1", older);
    expect(getHiveGridApi("h1")).toBe(newer);
    unregisterHiveGridApi("h1");
    expect(getHiveGridApi("h1")).toBeNull();
  });
});
