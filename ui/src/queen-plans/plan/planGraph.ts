// The plan view's graph without the drawing: where dagre puts each task, which tasks form
// the critical path, and the order the keyboard walks the nodes in.
import dagre from "@dagrejs/dagre";

export interface GraphTask {
  id: string;
  deps: readonly string[];
  estimated_complexity?: number | undefined;
}

export const PLAN_NODE = { width: 220, height: 84 } as const;
const PLAN_SPACING = { nodesep: 32, ranksep: 48 } as const;

export const CAPABILITY_LABELS: Record<string, string> = {
  frontend: "FE",
  backend: "BE",
  db: "DB",
  infra: "INFRA",
  test: "TEST",
  docs: "DOCS",
  devops: "OPS",
};

/** Dependencies on tasks outside the set are left out of every edge and path. */
function knownDeps(task: GraphTask, ids: ReadonlySet<string>): string[] {
  return task.deps.filter((dep) => ids.has(dep));
}

/** What the layout depends on: the tasks, their sorted dependencies and their complexity. */
export function layoutKey(tasks: readonly GraphTask[]): string {
  return tasks.map((t) => `${t.id}<${[...t.deps].sort().join(",")}>${t.estimated_complexity ?? ""}`).join("|");
}

export interface GraphEdge {
  id: string;
  source: string;
  target: string;
}

export function edgesOf(tasks: readonly GraphTask[]): GraphEdge[] {
  const ids = new Set(tasks.map((t) => t.id));
  return tasks.flatMap((task) => knownDeps(task, ids).map((dep) => ({ id: `${dep}->${task.id}`, source: dep, target: task.id })));
}

/** The top-left corner of each node, laid out top to bottom by dagre. */
export function layoutTopDown(
  ids: Iterable<string>,
  edges: Iterable<{ source: string; target: string }>,
  node: { width: number; height: number },
  spacing: { nodesep: number; ranksep: number },
): Map<string, { x: number; y: number }> {
  const graph = new dagre.graphlib.Graph();
  graph.setGraph({ rankdir: "TB", ...spacing });
  graph.setDefaultEdgeLabel(() => ({}));
  const all = [...ids];
  for (const id of all) graph.setNode(id, { width: node.width, height: node.height });
  for (const edge of edges) graph.setEdge(edge.source, edge.target);
  dagre.layout(graph);
  const positions = new Map<string, { x: number; y: number }>();
  for (const id of all) {
    const placed = graph.node(id);
    positions.set(id, { x: placed.x - node.width / 2, y: placed.y - node.height / 2 });
  }
  return positions;
}

/** The top-left corner of each task's node. */
export function layoutTasks(tasks: readonly GraphTask[], node: { width: number; height: number } = PLAN_NODE): Map<string, { x: number; y: number }> {
  return layoutTopDown(
    tasks.map((t) => t.id),
    edgesOf(tasks),
    node,
    PLAN_SPACING,
  );
}

/**
 * The heaviest chain of work: a task weighs its complexity (1 when missing) plus the
 * heaviest task that depends on it. The path starts at the heaviest task without known
 * dependencies (any task when every one has some, as in a cycle) and follows the heaviest
 * dependent each time, the first in order on a tie, until none is left or a task repeats.
 */
export function criticalPath(tasks: readonly GraphTask[]): string[] {
  if (tasks.length === 0) return [];
  const ids = new Set(tasks.map((t) => t.id));
  const dependents = new Map<string, string[]>(tasks.map((t) => [t.id, []]));
  for (const task of tasks) for (const dep of knownDeps(task, ids)) dependents.get(dep)!.push(task.id);
  const complexity = new Map(tasks.map((t) => [t.id, t.estimated_complexity ?? 1]));

  // A dependent still being weighed (a cycle) adds nothing, so every weight is finite.
  const weight = new Map<string, number>();
  const weighing = new Set<string>();
  const weigh = (id: string): number => {
    const known = weight.get(id);
    if (known !== undefined) return known;
    if (weighing.has(id)) return 0;
    weighing.add(id);
    let heaviest = 0;
    for (const next of dependents.get(id)!) heaviest = Math.max(heaviest, weigh(next));
    weighing.delete(id);
    const total = complexity.get(id)! + heaviest;
    weight.set(id, total);
    return total;
  };
  for (const task of tasks) weigh(task.id);

  const heaviestOf = (candidates: readonly string[]): string | undefined => {
    let best: string | undefined;
    for (const id of candidates) if (best === undefined || weight.get(id)! > weight.get(best)!) best = id;
    return best;
  };
  const free = tasks.filter((t) => knownDeps(t, ids).length === 0).map((t) => t.id);
  const path: string[] = [];
  const seen = new Set<string>();
  let current = heaviestOf(free.length > 0 ? free : tasks.map((t) => t.id));
  while (current !== undefined && !seen.has(current)) {
    path.push(current);
    seen.add(current);
    current = heaviestOf(dependents.get(current)!);
  }
  return path;
}

/** Node ids in reading order: top to bottom, then left to right. */
export function readingOrder(positions: ReadonlyMap<string, { x: number; y: number }>): string[] {
  return [...positions.entries()].sort(([, a], [, b]) => a.y - b.y || a.x - b.x).map(([id]) => id);
}

/** The node the arrow key moves the focus to, wrapping around; null for other keys. */
export function nextInOrder(order: readonly string[], currentId: string, key: string): string | null {
  const step = key === "ArrowDown" || key === "ArrowRight" ? 1 : key === "ArrowUp" || key === "ArrowLeft" ? -1 : 0;
  if (step === 0 || order.length === 0) return null;
  const index = order.indexOf(currentId);
  if (index < 0) return order[0]!;
  return order[(index + step + order.length) % order.length]!;
}

/** The title cut to 30 characters, the last one an ellipsis. */
export function nodeTitle(title: string): string {
  const chars = Array.from(title);
  return chars.length > 30 ? `${chars.slice(0, 29).join("")}…` : title;
}

/** Five dots: how many are lit, from the complexity clamped to 1..5 and rounded. */
export function complexityDots(complexity: number | undefined): number {
  const value = Math.round(complexity ?? 1);
  return Math.min(5, Math.max(1, Number.isFinite(value) ? value : 1));
}
