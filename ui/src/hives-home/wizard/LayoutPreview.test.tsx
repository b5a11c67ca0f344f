import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { LayoutPreview } from "./LayoutPreview";
import { gridPreset, splitPane } from "./layoutTree";

afterEach(() => cleanup());

/** The panes' rectangles (the frame left out), rounded to a tenth of a unit. */
function drawn(node: Parameters<typeof LayoutPreview>[0]["node"]) {
  const { container } = render(<LayoutPreview node={node} />);
  return [...container.querySelectorAll("rect")].slice(1).map((r) => ["x", "y", "width", "height"].map((a) => Math.round(Number(r.getAttribute(a)) * 10) / 10));
}

describe("the layout preview", () => {
  it.each([2, 6, 10, 12])("draws the %i grid's panes of one size, as the grid will show them", (n) => {
    const rects = drawn(gridPreset(n).root);
    expect(rects).toHaveLength(n);
    // Equal but for the 2-unit gaps between neighbours (a 25/25/50 row differs by far more).
    for (const axis of [2, 3]) {
      const spans = rects.map((r) => r[axis]!);
      expect(Math.max(...spans) - Math.min(...spans)).toBeLessThanOrEqual(1.5);
    }
  });

  it("draws a split by its ratio: a half beside two quarters", () => {
    const tree = splitPane(splitPane(gridPreset(1), "t0", "right").tree, "t1", "down").tree;
    const [left, top, bottom] = drawn(tree.root);
    expect(left![2]).toBeCloseTo(top![2]!, 1);
    expect(left![3]).toBeGreaterThan(top![3]! * 2);
    expect(top![3]).toBeCloseTo(bottom![3]!, 1);
  });
});
