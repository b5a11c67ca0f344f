// Read-only views of the terminals for end-to-end tests and the throughput benchmark.
// Present only while WebDriver controls the page (the program's --automation start).
import { isDesktop } from "../../contracts/bridge";
import { MAX_IN_FLIGHT } from "./bindPtyStream";
import { liveTerminals } from "./liveTerminals";
import { createDetachedTerminal } from "./xtermEmulator";

export interface TerminalAutomationHooks {
  /** `alternate`: a full-screen program has switched the terminal to its alternate screen. */
  list(): { ptyId: string; hiveId: string; paneIndex: number | null; paneId: string | null; cols: number; rows: number; alternate: boolean }[];
  text(ptyId: string, lastLines?: number): string | null;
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
    // Fed as a pane is fed: at most MAX_IN_FLIGHT characters waiting to be parsed, but
    // nothing dropped, the next piece following as soon as there is room.
    await new Promise<void>((resolve) => {
      let written = 0;
      let offset = 0;
      let inFlight = 0;
      const pump = () => {
        while (written < total && inFlight + Math.min(chunk, total - written) <= MAX_IN_FLIGHT) {
          const size = Math.min(chunk, total - written);
          const piece = repeated.slice(offset, offset + size);
          offset = (offset + size) % line.length;
          written += size;
          inFlight += size;
          term.write(piece, () => {
            inFlight -= size;
            if (written >= total && inFlight === 0) resolve();
            else pump();
          });
        }
      };
      pump();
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
        paneId: t.paneId ?? null,
        cols: t.emulator.cols,
        rows: t.emulator.rows,
        alternate: t.emulator.isAlternateScreen(),
      })),
    text: (ptyId, lastLines) => liveTerminals.get(ptyId)?.emulator.bufferText(lastLines) ?? null,
    counters: (ptyId) => liveTerminals.get(ptyId)?.binding.counters() ?? null,
    writeBare,
  };
}
