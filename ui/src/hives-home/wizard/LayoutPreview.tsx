// A small drawing of a layout tree, each split dividing its box as the hive's grid will;
// panes are coloured by what they show.
import { splitShares } from "../../contracts/layoutTree";
import type { LayoutNode } from "./layoutTree";

// Fallbacks stand in while the theme does not define these tokens.
const SURFACE = "var(--bg-surface-elevated, #262626)";
const REVIEW = "var(--cream-700, #a8906a)";
const WIDGET_FILL: Record<string, string> = {
  terminal: SURFACE,
  editor: "var(--jade-700, #047857)",
  mailbox: "var(--apricot-600, #ea580c)",
  "diff-viewer": REVIEW,
  "tests-pane": REVIEW,
  "ship-pane": REVIEW,
};

const UNITS = 80;
const MARGIN = 4;
const GAP = 2;

interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

function paneBoxes(node: LayoutNode, box: Box, out: { box: Box; widget: string; id: string }[]) {
  if (node.type === "pane") {
    out.push({ box, widget: node.widget, id: node.id });
    return;
  }
  const n = node.children.length;
  const across = node.direction === "vertical";
  const room = (across ? box.w : box.h) - GAP * (n - 1);
  let offset = 0;
  splitShares(node).forEach((share, i) => {
    const span = room * share;
    paneBoxes(node.children[i]!, across ? { x: box.x + offset, y: box.y, w: span, h: box.h } : { x: box.x, y: box.y + offset, w: box.w, h: span }, out);
    offset += span + GAP;
  });
}

export function LayoutPreview({ node, size = 56, caption }: { node: LayoutNode; size?: number; caption?: string }) {
  const panes: { box: Box; widget: string; id: string }[] = [];
  paneBoxes(node, { x: MARGIN, y: MARGIN, w: UNITS - 2 * MARGIN, h: UNITS - 2 * MARGIN }, panes);
  return (
    <svg role="img" aria-label={caption ?? "Layout preview"} width={size} height={size} viewBox={`0 0 ${UNITS} ${UNITS}`} className="shrink-0">
      <rect x={0.5} y={0.5} width={UNITS - 1} height={UNITS - 1} rx={6} fill="none" stroke="var(--neutral-700, #404040)" />
      {panes.map(({ box, widget, id }, i) => (
        <rect key={`${id}-${i}`} x={box.x} y={box.y} width={Math.max(box.w, 0)} height={Math.max(box.h, 0)} rx={3}
          fill={WIDGET_FILL[widget] ?? SURFACE} stroke="var(--neutral-600, #525252)" strokeWidth={0.75} />
      ))}
    </svg>
  );
}
