// Read-only views of the terminals for end-to-end tests and the throughput benchmark.
// Present only while WebDriver controls the page (the program's --automation start).
import { isDesktop } from "../../contracts/bridge";
import { liveTerminals } from "./liveTerminals";
import { createDetachedTerminal } from "./xtermEmulator";

export interface TerminalAutomationHooks {
  list(): { ptyId: string; hiveId: string; paneIndex: number; cols: number; rows: number }[];
  text(ptyId: string): string | null;
  counters(ptyId: string): { inFlight: number; dropped: number; totalWritten: number; totalDropped: number } | null;
  /**
   * Writes `total` characters of `line` repeated, in `chunk`-sized pieces, into a terminal
   * made like a pane's but bound to no session, over the element `overSelector`; resolves
   * with the milliseconds until the emulator had parsed all of it.
   */
  writeBare(line: string, total: number, chunk: number, overSelector: string): Promise<{ ms: number; lastLine: string }>;
}

declare global {
  interface Window {
    __quellornTerminals?: TerminalAutomationHooks;
  }
}

async function writeBare(line: string, total: number, chunk: number, overSelector: string) {
  const over = document.querySelector(overSelector)?.getBoundingClientRect();
  const host = document.createElement("div");
  Object.assign(host.style, {
    position: "fixed",
    left: `${over?.left ?? 0}px`,
    top: `${over?.top ?? 0}px`,
    width: `${over?.width ?? 800}px`,
    height: `${over?.height ?? 600}px`,
    zIndex: "1000",
  });
  document.body.appendChild(host);
  const term = createDetachedTerminal(host);
  try {
    const repeated = line.repeat(Math.ceil((chunk * 2) / line.length));
    const started = performance.now();
    let written = 0;
    let offset = 0;
    await new Promise<void>((resolve) => {
      while (written < total) {
        const size = Math.min(chunk, total - written);
        const piece = repeated.slice(offset, offset + size);
        offset = (offset + size) % line.length;
        written += size;
        if (written >= total) term.write(piece, resolve);
        else term.write(piece);
      }
    });
    const ms = performance.now() - started;
    const buffer = term.buffer.active;
    const last = buffer.getLine(buffer.baseY + buffer.cursorY)?.translateToString(true) ?? "";
    return { ms, lastLine: last };
  } finally {
    term.dispose();
    host.remove();
  }
}

export function installTerminalAutomationHooks(): void {
  if (!isDesktop() || !navigator.webdriver || window.__quellornTerminals) return;
  window.__quellornTerminals = {
    list: () =>
      [...liveTerminals.values()].map((t) => ({
        ptyId: t.ptyId,
        hiveId: t.hiveId,
        paneIndex: t.paneIndex,
        cols: t.emulator.cols,
        rows: t.emulator.rows,
      })),
    text: (ptyId) => liveTerminals.get(ptyId)?.emulator.bufferText() ?? null,
    counters: (ptyId) => liveTerminals.get(ptyId)?.binding.counters() ?? null,
    writeBare,
  };
}
