// The graph's colours, read from the page's style properties (with design-token
// fallbacks) and read again when the root element's class or theme changes.
import { useEffect, useState } from "react";
import type { MemoryType } from "../../contracts/memory";
import type { EdgeKind } from "./graphData";

export interface GraphColours {
  node: Record<MemoryType, string>;
  edge: Record<EdgeKind, string>;
  background: string;
  label: string;
}

const SOURCES = {
  project: ["--jade-500", "#10b981"],
  reference: ["--sky-500", "#0ea5e9"],
  user: ["--cream-400", "#e9d3a6"],
  feedback: ["--queen-500", "#f59e0b"],
  wikilink: ["--color-neutral-300", "#d4d4d4"],
  tag: ["--color-neutral-600", "#525252"],
  background: ["--color-surface-canvas", "#0a0a0a"],
  label: ["--color-text-primary", "#f5f5f5"],
} as const;

export function readGraphColours(root: Element = document.documentElement): GraphColours {
  const style = getComputedStyle(root);
  const read = (key: keyof typeof SOURCES) => {
    const [property, fallback] = SOURCES[key];
    return style.getPropertyValue(property).trim() || fallback;
  };
  return {
    node: { project: read("project"), reference: read("reference"), user: read("user"), feedback: read("feedback") },
    edge: { wikilink: read("wikilink"), tag: read("tag") },
    background: read("background"),
    label: read("label"),
  };
}

export function useGraphColours(): GraphColours {
  const [colours, setColours] = useState(readGraphColours);
  useEffect(() => {
    const observer = new MutationObserver(() => setColours(readGraphColours()));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class", "data-theme"] });
    return () => observer.disconnect();
  }, []);
  return colours;
}
