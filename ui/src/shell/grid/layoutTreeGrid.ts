// A hive launched from the wizard stores the layout tree the user chose; its first grid is
// built from that tree in the grid library's own serialized form, one terminal per pane in
// reading order (depth first), so pane i runs worker slot i and every slot gets its pane.
import { splitShares, type LayoutNode, type LayoutTree } from "../../contracts/layoutTree";
import type { StoredGridLayout } from "../../contracts/paneGrid";

type Orientation = "HORIZONTAL" | "VERTICAL";

interface Leaf {
  type: "leaf";
  data: { views: string[]; activeView: string; id: string };
  size: number;
}
interface Branch {
  type: "branch";
  data: (Leaf | Branch)[];
  size: number;
}

interface Box {
  width: number;
  height: number;
}

// A grid of no size yet is built at this size; the library keeps the proportions when it lays the grid out.
const NOMINAL: Box = { width: 1000, height: 1000 };

/** "vertical" splits put their children side by side, which the grid calls a horizontal orientation. */
const orientationOf = (direction: "horizontal" | "vertical"): Orientation => (direction === "vertical" ? "HORIZONTAL" : "VERTICAL");

/**
 * The children of a split with their shares of it, a child split in the same direction
 * merged in: the grid alternates its orientation at every level, so three columns made
 * by two nested splits must become one row of three.
 */
function flatten(node: Extract<LayoutNode, { type: "split" }>): { node: LayoutNode; share: number }[] {
  const own = splitShares(node);
  return node.children.flatMap((child, i) =>
    child.type === "split" && child.direction === node.direction
      ? flatten(child).map((part) => ({ node: part.node, share: part.share * own[i]! }))
      : [{ node: child, share: own[i]! }],
  );
}

export const launchedPaneId = (hiveId: string, index: number) => `${hiveId}:terminal:${index}`;

/** The grid for a launched hive: pane i (depth first) is "Terminal i+1" with `paneIndex` i. */
export function gridFromLayoutTree(tree: LayoutTree, hiveId: string, size: Box = NOMINAL): StoredGridLayout {
  const box = size.width > 0 && size.height > 0 ? size : NOMINAL;
  const panels: Record<string, unknown> = {};
  let next = 0;

  const leaf = (extent: number): Leaf => {
    const index = next++;
    const id = launchedPaneId(hiveId, index);
    panels[id] = { id, contentComponent: "terminal", title: `Terminal ${index + 1}`, params: { hiveId, paneIndex: index } };
    return { type: "leaf", data: { views: [id], activeView: id, id: `${hiveId}:group:${index}` }, size: extent };
  };

  // `along` is the orientation of the branch this node sits in; its size is its extent along it.
  const build = (node: LayoutNode, area: Box, along: Orientation): Leaf | Branch => {
    const extent = along === "HORIZONTAL" ? area.width : area.height;
    if (node.type === "pane") return leaf(extent);
    return { type: "branch", data: children(node, area), size: extent };
  };

  const children = (node: Extract<LayoutNode, { type: "split" }>, area: Box): (Leaf | Branch)[] => {
    const orientation = orientationOf(node.direction);
    return flatten(node).map(({ node: child, share }) =>
      build(child, orientation === "HORIZONTAL" ? { ...area, width: area.width * share } : { ...area, height: area.height * share }, orientation),
    );
  };

  const root = tree.root;
  const orientation: Orientation = root.type === "split" ? orientationOf(root.direction) : "HORIZONTAL";
  const data = root.type === "split" ? children(root, box) : [leaf(box.width)];
  return {
    grid: { root: { type: "branch", data, size: orientation === "HORIZONTAL" ? box.height : box.width }, width: box.width, height: box.height, orientation },
    panels,
    activeGroup: `${hiveId}:group:0`,
  };
}
