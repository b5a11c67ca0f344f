// A read-only view of the canvas graph for the benchmark, which has to put the pointer on a
// node. Present only while WebDriver controls the page (the program's --automation start).
import { isDesktop } from "../../contracts/bridge";

export interface MemoryGraphAutomationHooks {
  /** The drawn nodes, in pixels from the canvas's top left corner. */
  nodePoints(): { id: string; x: number; y: number }[];
}

declare global {
  interface Window {
    __quellornMemoryGraph?: MemoryGraphAutomationHooks;
  }
}

/** Installs the hooks of the graph now shown; answers the function that removes them. */
export function installMemoryGraphAutomationHooks(hooks: MemoryGraphAutomationHooks): () => void {
  if (!isDesktop() || !navigator.webdriver) return () => {};
  window.__quellornMemoryGraph = hooks;
  return () => {
    if (window.__quellornMemoryGraph === hooks) delete window.__quellornMemoryGraph;
  };
}
