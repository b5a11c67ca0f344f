// The handles that resize parts of the frame by dragging: the sidebars' edges and the
// divider above the task board.
import { useRef, type PointerEvent } from "react";
import { cn } from "../cn";

/**
 * `axis` is the direction the handle moves in; `direction` 1 grows the size as the
 * pointer moves right (or down), -1 as it moves left (or up).
 */
function useResizeDrag(size: number, setSize: (size: number) => void, direction: 1 | -1, axis: "x" | "y") {
  const start = useRef<{ at: number; size: number } | null>(null);
  const position = (e: PointerEvent<HTMLDivElement>) => (axis === "x" ? e.clientX : e.clientY);
  return {
    onPointerDown: (e: PointerEvent<HTMLDivElement>) => {
      if (e.button !== 0) return;
      // A drag resizes; it does not select the text it passes over.
      e.preventDefault();
      e.currentTarget.setPointerCapture?.(e.pointerId);
      start.current = { at: position(e), size };
    },
    onPointerMove: (e: PointerEvent<HTMLDivElement>) => {
      if (start.current) setSize(start.current.size + direction * (position(e) - start.current.at));
    },
    onPointerUp: (e: PointerEvent<HTMLDivElement>) => {
      e.currentTarget.releasePointerCapture?.(e.pointerId);
      start.current = null;
    },
  };
}

/** A separator named `label` on one edge of its (relatively placed) parent. */
export function ResizeHandle({
  label,
  edge,
  size,
  setSize,
}: {
  label: string;
  edge: "left" | "right" | "top";
  size: number;
  setSize: (size: number) => void;
}) {
  const drag = useResizeDrag(size, setSize, edge === "right" ? 1 : -1, edge === "top" ? "y" : "x");
  return (
    <div
      role="separator"
      aria-orientation={edge === "top" ? "horizontal" : "vertical"}
      aria-label={label}
      className={cn(
        "absolute hover:bg-emerald-500/40",
        edge === "top" ? "-top-0.5 left-0 z-10 h-1 w-full cursor-row-resize" : "top-0 h-full w-1 cursor-col-resize",
        edge === "left" && "left-0",
        edge === "right" && "right-0",
      )}
      {...drag}
    />
  );
}
