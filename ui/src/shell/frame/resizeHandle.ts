// Pointer drags on a resize handle between two parts of the frame.
import { useRef, type PointerEvent } from "react";

/**
 * `axis` is the direction the handle moves in; `direction` 1 grows the size as the
 * pointer moves right (or down), -1 as it moves left (or up).
 */
export function useResizeHandle(size: number, setSize: (size: number) => void, direction: 1 | -1, axis: "x" | "y" = "x") {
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
