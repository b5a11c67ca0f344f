// Long columns keep only the cards near the visible part of their scroller in the page;
// the rest is stood in for by two spacers of the height those cards would take.
import { useEffect, useRef, useState, type ReactNode, type RefObject } from "react";
import type { Task } from "./schemas";

export const VIRTUALISE_FROM = 100;
export const ESTIMATED_CARD_PX = 84;
const OVERSCAN_PX = 600;
// jsdom and a scroller not laid out yet report no height; a screenful is a fair first guess.
const FALLBACK_VIEWPORT_PX = 900;

/** The first and last index (inclusive) to draw, and the space above and below them. */
export function visibleWindow(heights: readonly number[], scrollTop: number, viewport: number, overscan = OVERSCAN_PX) {
  const top = Math.max(0, scrollTop - overscan);
  const bottom = scrollTop + (viewport > 0 ? viewport : FALLBACK_VIEWPORT_PX) + overscan;
  let offset = 0;
  let first = -1;
  let last = heights.length - 1;
  let before = 0;
  for (let i = 0; i < heights.length; i++) {
    const end = offset + heights[i]!;
    if (first < 0 && end > top) {
      first = i;
      before = offset;
    }
    if (offset >= bottom) {
      last = i - 1;
      break;
    }
    offset = end;
  }
  const total = heights.reduce((a, b) => a + b, 0);
  if (first < 0) return { first: heights.length, last: heights.length - 1, before: total, after: 0 };
  const through = heights.slice(0, last + 1).reduce((a, b) => a + b, 0);
  return { first, last, before, after: total - through };
}

export function VirtualCards({ tasks, scroller, render }: { tasks: Task[]; scroller: RefObject<HTMLElement | null>; render(task: Task): ReactNode }) {
  const [view, setView] = useState({ top: 0, height: 0 });
  // Heights of the cards drawn so far, by task id; the others count as the estimate.
  const measured = useRef(new Map<string, number>()).current;

  useEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const read = () => setView({ top: el.scrollTop, height: el.clientHeight });
    read();
    el.addEventListener("scroll", read, { passive: true });
    const resize = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(read);
    resize?.observe(el);
    return () => {
      el.removeEventListener("scroll", read);
      resize?.disconnect();
    };
  }, [scroller]);

  const heights = tasks.map((t) => measured.get(t.id) ?? ESTIMATED_CARD_PX);
  const { first, last, before, after } = visibleWindow(heights, view.top, view.height);
  return (
    <>
      <div aria-hidden style={{ height: before, flexShrink: 0 }} />
      {tasks.slice(first, last + 1).map((task) => (
        <div
          key={task.id}
          ref={(el) => {
            // The column's gap of 8 px belongs to each card's share of the scroller.
            if (el && el.offsetHeight > 0) measured.set(task.id, el.offsetHeight + 8);
          }}
        >
          {render(task)}
        </div>
      ))}
      <div aria-hidden style={{ height: after, flexShrink: 0 }} />
    </>
  );
}
