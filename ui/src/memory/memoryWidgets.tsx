// The memory area's pane kinds in the grid: "memory" (the memory pane) and "memory_graph"
// (the memory graph). Both load with their stylesheet only when a pane first shows them.
import { lazy, Suspense } from "react";
import { widgetRegistry, type PaneProps } from "../shell/grid/widgetRegistry";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";

const MemoryPane = lazy(() => import("./MemoryPane").then((m) => ({ default: m.MemoryPane })));
const GraphView = lazy(() => import("./graph/GraphView").then((m) => ({ default: m.GraphView })));

const note = (text: string) => <p className="p-4 text-sm text-neutral-400">{text}</p>;

/**
 * A pane kind that shows a hive's memory: it needs the `hiveId` parameter and a hive with
 * a folder, and says which of the two is missing.
 */
function hiveFolderPane(texts: { missing: string; noFolder: string; loading: string }, body: (hiveId: string, root: string, params: Record<string, unknown>) => JSX.Element) {
  return function HiveFolderPane({ params }: PaneProps) {
    const hiveId = typeof params.hiveId === "string" && params.hiveId !== "" ? params.hiveId : null;
    const hive = useOpenHivesStore((s) => (hiveId ? s.hives.find((h) => h.id === hiveId) : undefined));
    if (hiveId === null) {
      return (
        <p role="alert" className="p-4 text-sm text-red-300">
          {texts.missing}
        </p>
      );
    }
    if (!hive || hive.path === "") return note(texts.noFolder);
    return <Suspense fallback={note(texts.loading)}>{body(hiveId, hive.path, params)}</Suspense>;
  };
}

const MemoryPaneHost = hiveFolderPane(
  {
    missing: "Memory pane is missing required param (hiveId).",
    noFolder: "Hive has no path yet — open a folder to enable memory.",
    loading: "loading memory…",
  },
  (hiveId, root, params) => {
    const script = typeof params.memoryScriptPath === "string" ? params.memoryScriptPath : undefined;
    return <MemoryPane hiveId={hiveId} hiveRoot={root} {...(script !== undefined ? { memoryScriptPath: script } : {})} />;
  },
);

const MemoryGraphHost = hiveFolderPane(
  {
    missing: "Memory Graph is missing required param (hiveId).",
    noFolder: "Hive has no path yet — open a folder to enable memory graph.",
    loading: "loading graph…",
  },
  (_hiveId, root) => <GraphView hiveRoot={root} />,
);

export function registerMemoryPanes(): void {
  widgetRegistry.upsert("memory", MemoryPaneHost);
  widgetRegistry.upsert("memory_graph", MemoryGraphHost);
}
