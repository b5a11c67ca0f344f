// One hive's grid of panes. Hidden hosts stay mounted so their terminals keep running,
// but only the visible one answers the bus.
import { useEffect, useMemo, useRef } from "react";
import {
  DockviewDefaultTab,
  DockviewReact,
  type DockviewApi,
  type DockviewReadyEvent,
  type IDockviewPanelHeaderProps,
  type IDockviewPanelProps,
} from "dockview";
import "dockview/dist/styles/dockview.css";
import { appBus } from "../appBus";
import { closePanelAsking } from "../closeGuard/closeGuards";
import { useOpenHivesStore } from "../hives/openHivesStore";
import { registerHiveGridApi, unregisterHiveGridApi } from "./gridRegistry";
import { restoreLayout } from "./layoutRestore";
import { createDebouncedSave, trackLayoutSave } from "./layoutSaver";
import { addPane, openDiff, openTerminalAt, splitPane } from "./paneCommands";
import { widgetRegistry } from "./widgetRegistry";

function useDockviewComponents(): Record<string, React.FunctionComponent<IDockviewPanelProps>> {
  return useMemo(() => {
    const out: Record<string, React.FunctionComponent<IDockviewPanelProps>> = {};
    for (const [kind, Widget] of Object.entries(widgetRegistry.all())) {
      out[kind] = (props: IDockviewPanelProps) => <Widget params={(props.params ?? {}) as Record<string, unknown>} />;
    }
    return out;
  }, []);
}

/** Closes a pane of this grid, asking first when a terminal in it runs a program. */
function closeAsking(grid: DockviewApi, hiveId: string, panelId: string): void {
  const panel = grid.getPanel(panelId);
  if (!panel) return;
  void closePanelAsking(hiveId, { id: panel.id, title: panel.title, api: panel.api }, () => grid.getPanel(panelId) === panel);
}

// The tabs' close button (and a middle click on a tab) ask the same question as Ctrl+W.
function useGuardedTab(hiveId: string): React.FunctionComponent<IDockviewPanelHeaderProps> {
  return useMemo(
    () =>
      function GuardedTab(props: IDockviewPanelHeaderProps) {
        return <DockviewDefaultTab {...props} closeActionOverride={() => closeAsking(props.containerApi, hiveId, props.api.id)} />;
      },
    [hiveId],
  );
}

export function PaneGridHost({ hiveId, layoutJson, visible }: { hiveId: string; layoutJson: string | null; visible: boolean }) {
  const components = useDockviewComponents();
  const tab = useGuardedTab(hiveId);
  const apiRef = useRef<DockviewApi | null>(null);
  const initialLayout = useRef(layoutJson);
  const visibleRef = useRef(visible);
  visibleRef.current = visible;
  const cleanup = useRef<(() => void) | null>(null);

  const onReady = (event: DockviewReadyEvent) => {
    const api = event.api;
    apiRef.current = api;
    registerHiveGridApi(hiveId, api);
    restoreLayout(api as never, hiveId, initialLayout.current);
    const saver = createDebouncedSave((text) => useOpenHivesStore.getState().updateLayout(hiveId, text));
    const untrack = trackLayoutSave(hiveId, saver);
    const sub = api.onDidLayoutChange(() => saver.schedule(() => JSON.stringify(api.toJSON())));
    cleanup.current = () => {
      try {
        sub.dispose();
      } catch (error) {
        console.error("[dockview] layout-change sub dispose failed", error);
      }
      try {
        // A change inside the last 500 ms is still saved when the host goes away.
        saver.flush();
        untrack();
        unregisterHiveGridApi(hiveId, api);
      } catch (error) {
        console.error("[dockview] cleanup failed", error);
      }
    };
  };

  useEffect(() => () => cleanup.current?.(), []);

  // A hidden grid stays laid out, so its focused terminal would keep the keyboard.
  const host = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const active = document.activeElement;
    if (!visible && active instanceof HTMLElement && host.current?.contains(active)) active.blur();
  }, [visible]);

  useEffect(() => {
    const api = () => (visibleRef.current ? apiRef.current : null);
    const offs = [
      appBus.on("dockview.add-pane", ({ kind, hiveId: target, filePath }) => {
        const a = api();
        if (a && (!target || target === hiveId)) addPane(a, hiveId, kind, filePath);
      }),
      appBus.on("terminal.open-at-path", ({ cwd }) => {
        const a = api();
        if (a) openTerminalAt(a, hiveId, cwd);
      }),
      appBus.on("dockview.split", (p) => {
        const a = api();
        if (a) splitPane(a, hiveId, p?.dir ?? "right");
      }),
      appBus.on("dockview.close-active", () => {
        const a = api();
        const active = a?.activePanel;
        if (a && active) closeAsking(a, hiveId, active.id);
      }),
      appBus.on("dockview.set-active", () => {
        const a = api();
        a?.activePanel?.api.setActive();
        a?.focus();
      }),
      appBus.on("diff-viewer.open", (p) => {
        const a = api();
        if (a && p.hiveId === hiveId) openDiff(a, hiveId, p);
      }),
    ];
    return () => offs.forEach((off) => off());
  }, [hiveId]);

  return (
    <div
      ref={host}
      className="absolute inset-0"
      data-grid-hidden={!visible}
      aria-hidden={!visible}
      data-dockview-host
      data-hive-id={hiveId}
    >
      {/* Not dockview's "locked", which also freezes the dividers: panes cannot be
          dragged around, but the dividers between them resize them. */}
      <DockviewReact
        className="dockview-theme-quellorn dockview-theme-dark locked"
        components={components}
        defaultTabComponent={tab}
        onReady={onReady}
        disableFloatingGroups
        disableDnd
      />
    </div>
  );
}
