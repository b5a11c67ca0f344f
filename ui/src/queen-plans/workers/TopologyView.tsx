// The topology view: the Vidov and the current hive's workers as a live graph, with the
// messages between them lighting up their edges for a moment.
import { Background, MarkerType, type Edge, type Node, type NodeProps } from "@xyflow/react";
import { useEffect, useMemo, useState } from "react";
import { cn } from "../../shell/cn";
import { useOpenHivesStore } from "../../shell/hives/openHivesStore";
import { FlowFrame, HiddenHandles } from "../FlowFrame";
import { StatusDot } from "../planUi";
import { useWorkerStore } from "../stores/workerStore";
import { buildTopology, edgesAnimate, layoutTopology, MESSAGE_LIT_MS, type TopologyNode } from "./topology";
import { topologyLabel, WORKER_STATUS, workersText } from "./workerView";

const ROLES = ["Coordinator", "Builder", "Reviewer", "Scout", "Drone"] as const;

interface TopologyNodeData extends Record<string, unknown> {
  node: TopologyNode;
  dimmed: boolean;
}

function TopologyNodeView({ data }: NodeProps & { data: TopologyNodeData }) {
  const { node, dimmed } = data;
  const label = topologyLabel(node.status);
  const name = node.kind === "queen" ? "Vidov" : `${node.kind === "subworker" ? "Sub-worker" : "Worker"} ${node.cli}, ${label}`;
  const status = WORKER_STATUS[node.status];
  return (
    <div
      aria-label={name}
      className={cn(
        "flex h-[76px] w-[168px] flex-col justify-between rounded-lg border px-2 py-1.5 text-xs",
        node.kind === "queen" ? "border-amber-500 bg-amber-950/60 text-amber-100" : "border-neutral-700 bg-neutral-900 text-neutral-200",
        dimmed && "opacity-30",
      )}
    >
      <HiddenHandles />
      <div className="flex items-center gap-1.5">
        <span className="font-semibold">{node.kind === "queen" ? "Vidov" : node.cli}</span>
        <span className="ml-auto text-[10px] text-neutral-400">{node.role}</span>
      </div>
      <div className="flex items-center gap-1.5 text-[11px]">
        <StatusDot tone={status.tone} pulse={status.pulse} />
        <span>{label}</span>
        <span className="ml-auto tabular-nums text-amber-200">{node.honey.toFixed(2)}</span>
      </div>
    </div>
  );
}

const NODE_TYPES = { topology: TopologyNodeView };

export function TopologyView() {
  const hiveId = useOpenHivesStore((s) => s.currentHiveId);
  const workerMap = useWorkerStore((s) => (hiveId ? s.byHive[hiveId]?.workers : undefined));
  const workers = useMemo(() => Object.values(workerMap ?? {}), [workerMap]);
  const [now, setNow] = useState(() => Date.now());
  const [selected, setSelected] = useState<string | null>(null);

  // A lit message edge goes out once it is old enough.
  const newestMessage = Math.max(0, ...workers.flatMap((w) => w.messages.map((m) => m.createdAtMs)));
  useEffect(() => {
    const left = newestMessage + MESSAGE_LIT_MS - Date.now();
    setNow(Date.now());
    if (left <= 0) return;
    const timer = setTimeout(() => setNow(Date.now()), left);
    return () => clearTimeout(timer);
  }, [newestMessage, workerMap]);

  const model = useMemo(() => buildTopology(workers, now), [workers, now]);
  const positions = layoutTopology(model);
  const animate = edgesAnimate(workers.length);
  const touching = new Set<string>();
  if (selected !== null) {
    touching.add(selected);
    for (const edge of model.edges.values()) if (edge.source === selected || edge.target === selected) touching.add(edge.source === selected ? edge.target : edge.source);
  }

  const nodes: Node<TopologyNodeData>[] = [...model.nodes.values()].map((node) => ({
    id: node.id,
    type: "topology",
    position: positions.get(node.id) ?? { x: 0, y: 0 },
    data: { node, dimmed: selected !== null && !touching.has(node.id) },
    draggable: false,
    connectable: false,
  }));
  const edges: Edge[] = [...model.edges.values()].map((edge) => {
    const highlighted = selected !== null && (edge.source === selected || edge.target === selected);
    const colour = edge.kind === "message" ? "#34d399" : highlighted ? "#fbbf24" : "#737373";
    return {
      id: edge.id,
      source: edge.source,
      target: edge.target,
      animated: animate,
      markerEnd: { type: MarkerType.ArrowClosed, width: 12, height: 12, color: colour },
      style: { stroke: colour, strokeWidth: highlighted ? 2 : 1 },
    };
  });

  return (
    <section aria-label="Topology" className="flex h-full min-h-[320px] w-full flex-col bg-neutral-950">
      <div className="flex items-center gap-3 border-b border-neutral-800 px-3 py-1.5 text-[11px] text-neutral-400">
        <ul aria-label="Roles" className="flex gap-2">
          {ROLES.map((role) => (
            <li key={role}>{role}</li>
          ))}
        </ul>
        <span className="ml-auto">{workersText(workers.length)}</span>
      </div>
      {workers.length === 0 && <p className="p-3 text-sm text-neutral-500">No Workers in the vrask yet. The graph lights up as the Vidov dispatches them.</p>}
      <div className="min-h-0 flex-1">
        <FlowFrame
          nodes={nodes}
          edges={edges}
          nodeTypes={NODE_TYPES}
          minZoom={0.3}
          maxZoom={1.6}
          onNodeClick={(_, node) => setSelected(node.id)}
          onPaneClick={() => setSelected(null)}
        >
          <Background gap={16} />
        </FlowFrame>
      </div>
    </section>
  );
}
