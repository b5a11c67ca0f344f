// The memory area's pane kinds in the grid: "memory" (the memory pane) and "memory_graph"
// (the memory graph). Both load with their stylesheet only when a pane first shows them.
import { lazy, Suspense } from "react";
import { widgetRegistry, type PaneProps } from "../shell/grid/widgetRegistry";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";

const MemoryPane = lazy(() => import("./MemoryPane").then((m) => ({ default: m.MemoryPane })));
const GraphView = lazy(() => import("./graph/GraphView").then((m) => ({ default: m.GraphView })));

function useHiveFolder(params: Record<string, unknown>) {
  const hiveId = typeof params.hiveId === "string" && params.hiveId !== "" ? params.hiveId : null;
  const hive = useOpenHivesStore((s) => (hiveId ? s.hives.find((h) => h.id === hiveId) : undefined));
  return { hiveId, root: hive && hive.path !== "" ? hive.path : null };
}

const note = (text: string) => <p className="p-4 text-sm text-neutral-400">{text}</p>;

function MemoryPaneHost({ params }: PaneProps) {
  const { hiveId, root } = useHiveFolder(params);
  if (hiveId === null) {
    return (
      <p role="alert" className="p-4 text-sm text-red-300">
        Memory pane is missing required param (hiveId).
      </p>
    );
  }
  if (root === null) return note("Hive has no path yet — open a folder to enable memory.");
  const script = typeof params.memoryScriptPath === "string" ? params.memoryScriptPath : undefined;
  return (
    <Suspense fallback={note("loading memory…")}>
      <MemoryPane hiveId={hiveId} hiveRoot={root} {...(script !== undefined ? { memoryScriptPath: script } : {})} />
    </Suspense>
  );
}

function MemoryGraphHost({ params }: PaneProps) {
  const { hiveId, root } = useHiveFolder(params);
  if (hiveId === null) {
    return (
      <p role="alert" className="p-4 text-sm text-red-300">
        Memory Graph is missing required param (hiveId).
      </p>
    );
  }
  if (root === null) return note("Hive has no path yet — open a folder to enable memory graph.");
  return (
    <Suspense fallback={note("loading graph…")}>
      <GraphView hiveRoot={root} />
    </Suspense>
  );
}

export function registerMemoryPanes(): void {
  widgetRegistry.upsert("memory", MemoryPaneHost);
  widgetRegistry.upsert("memory_graph", MemoryGraphHost);
}
