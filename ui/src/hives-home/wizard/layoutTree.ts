// Layout trees of the wizard: grid presets built by halving, pane counting and the custom composer's edits.
import type { LayoutNode, LayoutTree, PaneNode, SplitNode } from "../../contracts/layoutTree";

export type { LayoutNode, LayoutTree, PaneNode, SplitNode };

export const GRID_SIZES = [1, 2, 4, 6, 8, 10, 12] as const;
const GRID_SHAPES: Record<number, [number, number]> = { 1: [1, 1], 2: [1, 2], 4: [2, 2], 6: [2, 3], 8: [2, 4], 10: [2, 5], 12: [3, 4] };

const terminal = (n: number): PaneNode => ({ type: "pane", widget: "terminal", id: `t${n}` });

/** Joins n parts in one direction, the first half (rounded up) first, so splits stay balanced. */
function halve(n: number, direction: SplitNode["direction"], part: (i: number) => LayoutNode, from = 0): LayoutNode {
  if (n === 1) return part(from);
  const h = Math.ceil(n / 2);
  return {
    type: "split",
    direction,
    ratio: h / n,
    children: [halve(h, direction, part, from), halve(n - h, direction, part, from + h)],
  };
}

export function grid(rows: number, columns: number): LayoutTree {
  const row = (i: number) => halve(columns, "vertical", terminal, i * columns);
  return { version: 1, root: halve(rows, "horizontal", row) };
}

export function gridPreset(size: number): LayoutTree {
  const [rows, columns] = GRID_SHAPES[size] ?? [1, 1];
  return grid(rows, columns);
}

export function panesOf(node: LayoutNode): PaneNode[] {
  return node.type === "pane" ? [node] : node.children.flatMap(panesOf);
}

export const paneCount = (tree: LayoutTree) => panesOf(tree.root).length;

function mapPane(node: LayoutNode, id: string, replace: (pane: PaneNode) => LayoutNode): LayoutNode {
  if (node.type === "pane") return node.id === id ? replace(node) : node;
  return { ...node, children: node.children.map((c) => mapPane(c, id, replace)) };
}

/** Splits a pane beside ("right") or below ("down") with a new terminal named by the smallest free t<k>. */
export function splitPane(tree: LayoutTree, id: string, where: "right" | "down"): { tree: LayoutTree; newId: string } {
  const used = new Set(panesOf(tree.root).map((p) => p.id));
  let k = 0;
  while (used.has(`t${k}`)) k++;
  const fresh = terminal(k);
  const root = mapPane(tree.root, id, (pane) => ({
    type: "split",
    direction: where === "right" ? "vertical" : "horizontal",
    ratio: 0.5,
    children: [pane, fresh],
  }));
  return { tree: { version: 1, root }, newId: fresh.id };
}

/** Removes a pane; a split left with one child becomes that child. The last pane cannot go. */
export function removePane(tree: LayoutTree, id: string): LayoutTree | null {
  if (tree.root.type === "pane") return null;
  const prune = (node: LayoutNode): LayoutNode | null => {
    if (node.type === "pane") return node.id === id ? null : node;
    const children = node.children.map(prune).filter((c): c is LayoutNode => c !== null);
    if (children.length === 0) return null;
    if (children.length === 1) return children[0]!;
    return { ...node, children };
  };
  const root = prune(tree.root);
  return root ? { version: 1, root } : null;
}
