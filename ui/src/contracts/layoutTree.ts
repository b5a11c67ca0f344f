// The layout tree of split and pane nodes: what layout presets, room presets and the
// new-hive wizard describe, and what `hive_launch` receives.
import { z } from "./zodSetup";

export const PANE_WIDGETS = [
  "terminal", "editor", "file-tree", "source-control", "plan-view", "memory", "drone-reviews", "diff", "search",
  "mailbox", "vrask-pane", "ship-pane", "tests-pane", "diff-viewer",
] as const;
export type PaneWidget = (typeof PANE_WIDGETS)[number];

/** The widgets a stored wizard draft may name: the wizard never places the memory pane itself. */
export const WIZARD_PANE_WIDGETS = PANE_WIDGETS.filter((w) => w !== "vrask-pane") as Exclude<PaneWidget, "vrask-pane">[];

export const SPLIT_DIRECTIONS = ["horizontal", "vertical"] as const;

export interface PaneNode<W extends string = PaneWidget> {
  type: "pane";
  widget: W;
  id: string;
}
export interface SplitNode<W extends string = PaneWidget> {
  type: "split";
  direction: (typeof SPLIT_DIRECTIONS)[number];
  ratio: number;
  children: LayoutNode<W>[];
}
export type LayoutNode<W extends string = PaneWidget> = PaneNode<W> | SplitNode<W>;
export interface LayoutTree<W extends string = PaneWidget> {
  version: 1;
  root: LayoutNode<W>;
}

// One definition of the tree for both widget sets, so the wizard's draft cannot drift from it.
function layoutTreeSchemaOf<W extends string>(widgets: readonly [W, ...W[]]) {
  const node: z.ZodType<LayoutNode<W>> = z.lazy(() =>
    z.discriminatedUnion("type", [
      z.object({ type: z.literal("pane"), widget: z.enum(widgets), id: z.string().min(1) }),
      z.object({
        type: z.literal("split"),
        direction: z.enum(SPLIT_DIRECTIONS),
        ratio: z.number().min(0).max(1),
        children: z.array(node).min(2),
      }),
    ]),
  ) as z.ZodType<LayoutNode<W>>;
  return { node, tree: z.object({ version: z.literal(1), root: node }) as z.ZodType<LayoutTree<W>> };
}

const full = layoutTreeSchemaOf(PANE_WIDGETS);
export const LayoutNodeSchema = full.node;
export const LayoutTreeSchema = full.tree;

const wizard = layoutTreeSchemaOf(WIZARD_PANE_WIDGETS as [Exclude<PaneWidget, "vrask-pane">, ...Exclude<PaneWidget, "vrask-pane">[]]);
/** The layout tree as the wizard's draft stores it. */
export const WizardLayoutTreeSchema = wizard.tree;

// A ratio of 0 or 1 would leave a pane no room at all.
const MIN_SHARE = 0.1;

/**
 * Each child's share of its split's room, as the grid, the previews and the composer draw
 * it: two children by the split's ratio (kept between 0.1 and 0.9), more children equally.
 */
export function splitShares(split: SplitNode<string>): number[] {
  const n = split.children.length;
  if (n !== 2) return split.children.map(() => 1 / n);
  const first = Math.min(Math.max(split.ratio, MIN_SHARE), 1 - MIN_SHARE);
  return [first, 1 - first];
}
