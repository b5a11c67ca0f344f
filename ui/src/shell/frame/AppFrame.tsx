// The frame around the current hive's pane grid: the Vidov activity bar and drawer on
// the left, the feature panels and their activity bar on the right.
import {
  Boxes,
  Brain,
  FolderTree,
  GitBranch,
  Hexagon,
  ListTree,
  Network,
  PanelRightClose,
  Search,
  SquareTerminal,
  SquareArrowOutUpRight,
  Workflow,
  type LucideIcon,
} from "lucide-react";
import type { ReactNode } from "react";
import { useShallow } from "zustand/react/shallow";
import { SourceControlPanel } from "../../git-search/scm/SourceControlPanel";
import { appBus } from "../appBus";
import { cn } from "../cn";
import { platformShortcut } from "../commands/shortcutDisplay";
import { PanelErrorBoundary } from "../ErrorBoundary";
import { Tip } from "../Tip";
import { currentHive, isHiveViewVisible, useOpenHivesStore, type OpenHive } from "../hives/openHivesStore";
import { useQueenDrawerStore, useRightSidebarStore } from "./frameStores";
import { PANELS, panelInfo, type PanelId } from "./panels";
import { FileTree } from "../../editor-files/FileTree";
import { ResizeHandle } from "./ResizeHandle";
import { QueenDrawer } from "../../queen-plans/drawer/QueenDrawer";
import { DronesPanel, PlanPanel, VraskPanel } from "../../queen-plans/panels";

const PANEL_ICONS: Record<PanelId, LucideIcon> = {
  explorer: FolderTree,
  search: Search,
  "source-control": GitBranch,
  memory: Brain,
  memory_graph: Network,
  drones: Boxes,
  plan: Workflow,
  vrask: ListTree,
  "worker-output": SquareTerminal,
};

function Notice({ children }: { children: ReactNode }) {
  return <p className="p-4 text-sm text-neutral-500">{children}</p>;
}

function ComingSoon({ title, text }: { title: string; text: string }) {
  return (
    <div className="m-3 rounded-md border border-neutral-800 bg-neutral-900 p-4">
      <p className="font-semibold text-neutral-200">{title}</p>
      <p className="mt-1 text-sm text-neutral-400">{text}</p>
    </div>
  );
}

/**
 * The body of a panel. The panels' own contents belong to their areas; until an area
 * is there its panel says what it will show for this hive.
 */
export function PanelBody({ panel, hive }: { panel: PanelId; hive: OpenHive | null }) {
  const folder = hive && hive.path !== "" ? hive.path : null;
  switch (panel) {
    case "explorer":
      if (!hive) return <Notice>No Hive open.</Notice>;
      if (!folder) return <Notice>Hive has no folder yet.</Notice>;
      return <FileTree hiveId={hive.id} rootPath={folder} />;
    case "search":
      return folder ? <Notice>Search in {folder}</Notice> : <Notice>Open a folder to enable search.</Notice>;
    case "source-control":
      return folder ? <SourceControlPanel hiveId={hive!.id} root={folder} /> : <Notice>Open a folder to enable source control.</Notice>;
    case "memory":
      return folder ? (
        <ComingSoon
          title="VraskMemory is coming soon"
          text="Your project's local-first knowledge graph — the shared memory your vrask builds across tasks — arrives in an upcoming release."
        />
      ) : (
        <Notice>Open a folder to enable memory.</Notice>
      );
    case "memory_graph":
      return folder ? (
        <ComingSoon
          title="Memory Graph is coming soon"
          text="A live map of how your project's decisions and context connect — ships alongside VraskMemory in an upcoming release."
        />
      ) : (
        <Notice>Open a folder to enable the memory graph.</Notice>
      );
    case "drones":
      return hive ? <DronesPanel hive={hive} /> : <Notice>No Hive open.</Notice>;
    case "plan":
      return hive ? <PlanPanel hiveId={hive.id} /> : <Notice>No Hive open.</Notice>;
    case "vrask":
      return hive ? <VraskPanel hiveId={hive.id} /> : <Notice>No Hive open.</Notice>;
    case "worker-output":
      return hive ? <Notice>Nothing here yet.</Notice> : <Notice>No Hive open.</Notice>;
  }
}

function LeftActivityBar() {
  const { isOpen, toggle } = useQueenDrawerStore(useShallow((s) => ({ isOpen: s.isOpen, toggle: s.toggle })));
  return (
    <nav aria-label="Vidov" className="shell-activitybar shell-activitybar--left flex w-11 shrink-0 flex-col items-center border-r border-neutral-800 bg-neutral-900 py-2">
      <Tip label={`Vidov (${platformShortcut("Mod+B")})`} side="right">
        <button
          type="button"
          aria-label="Toggle Vidov sidebar"
          aria-pressed={isOpen}
          data-active={isOpen ? "true" : "false"}
          className="flex h-8 w-8 items-center justify-center rounded-md text-amber-300 hover:bg-neutral-800 data-[active=true]:bg-neutral-800"
          onClick={() => toggle("command-palette")}
        >
          <Hexagon className="h-4 w-4" />
        </button>
      </Tip>
    </nav>
  );
}

function RightSidebar({ hive }: { hive: OpenHive | null }) {
  const { width, activePanel, setWidth, setCollapsed } = useRightSidebarStore(
    useShallow((s) => ({ width: s.width, activePanel: s.activePanel, setWidth: s.setWidth, setCollapsed: s.setCollapsed })),
  );
  const info = panelInfo(activePanel);
  return (
    <aside
      aria-label={`${info.title} panel`}
      className="shell-sidebar shell-sidebar--right relative flex shrink-0 flex-col border-l border-neutral-800 bg-neutral-900"
      style={{ width }}
    >
      <ResizeHandle label="Resize right sidebar" edge="left" size={width} setSize={setWidth} />
      <div className="flex h-9 items-center justify-between border-b border-neutral-800 px-3">
        <span className="text-xs font-semibold uppercase tracking-wide text-neutral-400">{info.title}</span>
        <div className="flex items-center gap-1">
          {info.centerWidget && (
            <Tip label="Open in center" side="bottom">
              <button
                type="button"
                aria-label="Open in center as a tab"
                className="rounded p-1 text-neutral-500 hover:bg-neutral-800 hover:text-neutral-200"
                onClick={() => appBus.emit("dockview.add-pane", { kind: info.centerWidget! })}
              >
                <SquareArrowOutUpRight className="h-3.5 w-3.5" />
              </button>
            </Tip>
          )}
          <Tip label={`Collapse (${platformShortcut("Mod+Alt+B")})`} side="bottom">
            <button
              type="button"
              aria-label="Collapse right sidebar"
              className="rounded p-1 text-neutral-500 hover:bg-neutral-800 hover:text-neutral-200"
              onClick={() => setCollapsed(true)}
            >
              <PanelRightClose className="h-3.5 w-3.5" />
            </button>
          </Tip>
        </div>
      </div>
      <div className="shell-sidebar__body min-h-0 flex-1 overflow-auto">
        <PanelErrorBoundary key={activePanel} title={info.title}>
          <PanelBody panel={activePanel} hive={hive} />
        </PanelErrorBoundary>
      </div>
    </aside>
  );
}

function RightActivityBar() {
  const { collapsed, activePanel, showPanel } = useRightSidebarStore(
    useShallow((s) => ({ collapsed: s.collapsed, activePanel: s.activePanel, showPanel: s.showPanel })),
  );
  return (
    <nav aria-label="Feature panels" className="shell-activitybar shell-activitybar--right flex w-11 shrink-0 flex-col items-center gap-1 border-l border-neutral-800 bg-neutral-900 py-2">
      {PANELS.map((panel) => {
        const Icon = PANEL_ICONS[panel.id];
        const active = !collapsed && activePanel === panel.id;
        return (
          <Tip key={panel.id} label={panel.title} side="left">
            <button
              type="button"
              aria-label={panel.title}
              aria-pressed={active}
              data-active={active ? "true" : "false"}
              className={cn(
                "flex h-8 w-8 items-center justify-center rounded-md text-neutral-500 hover:bg-neutral-800 hover:text-neutral-200",
                active && "bg-neutral-800 text-neutral-100",
              )}
              onClick={() => showPanel(panel.id)}
            >
              <Icon className="h-4 w-4" />
            </button>
          </Tip>
        );
      })}
    </nav>
  );
}

export function AppFrame({ children }: { children: ReactNode }) {
  const { visible, hive } = useOpenHivesStore(useShallow((s) => ({ visible: isHiveViewVisible(s), hive: currentHive(s) })));
  const drawerOpen = useQueenDrawerStore((s) => s.isOpen);
  const sidebarCollapsed = useRightSidebarStore((s) => s.collapsed);
  return (
    <div className="app-shell flex min-h-0 min-w-0 flex-1">
      {visible && <LeftActivityBar />}
      {visible && drawerOpen && <QueenDrawer />}
      <div className="app-shell__center flex min-w-0 flex-1 flex-col overflow-hidden">{children}</div>
      {visible && !sidebarCollapsed && <RightSidebar hive={hive} />}
      {visible && <RightActivityBar />}
    </div>
  );
}
