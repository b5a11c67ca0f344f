// The topology view's model: the Vidov and its workers as a graph of spawn edges, with
// message edges that light up for a moment when workers talk, and its cached layout.
import { layoutTopDown } from "../plan/planGraph";
import type { WorkerRecord, WorkerStatus } from "../stores/workerStore";

export const QUEEN_ID = "__queen__";
export const MESSAGE_LIT_MS = 800;
export const ANIMATE_UP_TO = 20;
export const TOPOLOGY_NODE = { width: 168, height: 76 } as const;
const LAYOUT_CACHE_SIZE = 8;

export interface TopologyNode {
  id: string;
  kind: "queen" | "worker" | "subworker";
  cli: string;
  model: string;
  role: string;
  status: WorkerStatus;
  honey: number;
  parentId: string | null;
  depth: number;
}

export interface TopologyEdge {
  id: string;
  source: string;
  target: string;
  kind: "spawn" | "message";
  active: boolean;
  activatedAtMs: number;
  messageId: string | null;
}

export interface TopologyModel {
  nodes: Map<string, TopologyNode>;
  edges: Map<string, TopologyEdge>;
}

function queenNode(): TopologyNode {
  return { id: QUEEN_ID, kind: "queen", cli: "vidov", model: "", role: "coordinator", status: "running", honey: 0, parentId: null, depth: 0 };
}

/** Edges move only while the vrask is small enough for it to stay readable. */
export function edgesAnimate(workerCount: number): boolean {
  return workerCount <= ANIMATE_UP_TO;
}

export function emptyModel(): TopologyModel {
  return { nodes: new Map([[QUEEN_ID, queenNode()]]), edges: new Map() };
}

export function applySpawn(model: TopologyModel, worker: { id: string; cli: string; model: string; status: WorkerStatus; parentId?: string | null; depth?: number; role?: string }): void {
  const parentId = worker.parentId ?? QUEEN_ID;
  const depth = worker.depth ?? (parentId === QUEEN_ID ? 1 : 2);
  const kind = depth <= 1 ? "worker" : "subworker";
  const existing = model.nodes.get(worker.id);
  if (existing) Object.assign(existing, { cli: worker.cli, model: worker.model, status: worker.status, parentId, depth, kind, ...(worker.role ? { role: worker.role } : {}) });
  else model.nodes.set(worker.id, { id: worker.id, kind, cli: worker.cli, model: worker.model, role: worker.role ?? "builder", status: worker.status, honey: 0, parentId, depth });
  const edgeId = `spawn:${parentId}->${worker.id}`;
  if (!model.edges.has(edgeId)) {
    model.edges.set(edgeId, { id: edgeId, source: parentId, target: worker.id, kind: "spawn", active: false, activatedAtMs: 0, messageId: null });
  }
}

export function applyMessage(model: TopologyModel, message: { from: string; to: string | null; id: string; atMs: number }): void {
  const to = message.to ?? QUEEN_ID;
  if (!model.nodes.has(message.from) || !model.nodes.has(to) || message.from === to) return;
  const id = `msg:${message.from}->${to}`;
  const edge = model.edges.get(id);
  if (edge) Object.assign(edge, { active: true, activatedAtMs: message.atMs, messageId: message.id });
  else model.edges.set(id, { id, source: message.from, target: to, kind: "message", active: true, activatedAtMs: message.atMs, messageId: message.id });
}

/** Drops the message edges lit `MESSAGE_LIT_MS` ago or longer. */
export function expireMessages(model: TopologyModel, now: number): void {
  for (const [id, edge] of model.edges) if (edge.kind === "message" && now - edge.activatedAtMs >= MESSAGE_LIT_MS) model.edges.delete(id);
}

/** The model of a hive's workers at `now`: spawns by depth, their Zidoz, then the fresh messages. */
export function buildTopology(workers: readonly WorkerRecord[], now: number): TopologyModel {
  const model = emptyModel();
  const byDepth = [...workers].sort((a, b) => a.depth - b.depth);
  for (const worker of byDepth) {
    applySpawn(model, {
      id: worker.workerId,
      cli: worker.cli,
      model: worker.model,
      status: worker.status,
      parentId: worker.parentWorkerId,
      ...(worker.depth > 0 ? { depth: worker.depth } : {}),
    });
    if (worker.honey > 0) model.nodes.get(worker.workerId)!.honey += worker.honey;
  }
  for (const worker of byDepth) {
    for (const message of worker.messages) {
      if (now - message.createdAtMs < MESSAGE_LIT_MS) applyMessage(model, { from: message.fromWorkerId, to: message.toWorkerId, id: message.id, atMs: message.createdAtMs });
    }
  }
  return model;
}

/** The layout's key: the sorted node ids and the sorted spawn edges. */
export function topologyKey(model: TopologyModel): string {
  const nodes = [...model.nodes.keys()].sort();
  const spawns = [...model.edges.values()].filter((e) => e.kind === "spawn").map((e) => `${e.source}>${e.target}`).sort();
  return `${nodes.join(",")}|${spawns.join(",")}`;
}

const layouts = new Map<string, Map<string, { x: number; y: number }>>();

/** The top-left corner of each node, laid out top to bottom; the last 8 layouts are kept. */
export function layoutTopology(model: TopologyModel): Map<string, { x: number; y: number }> {
  const key = topologyKey(model);
  const cached = layouts.get(key);
  if (cached) return cached;
  const spawns = [...model.edges.values()].filter((e) => e.kind === "spawn");
  const positions = layoutTopDown(model.nodes.keys(), spawns, TOPOLOGY_NODE, { nodesep: 36, ranksep: 56 });
  layouts.set(key, positions);
  if (layouts.size > LAYOUT_CACHE_SIZE) layouts.delete(layouts.keys().next().value!);
  return positions;
}

export function layoutCacheSize(): number {
  return layouts.size;
}
