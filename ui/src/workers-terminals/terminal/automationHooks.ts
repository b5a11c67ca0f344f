// Read-only views of the terminals for end-to-end tests and the throughput benchmark.
// Present only while WebDriver controls the page (the program's --automation start).
import { isDesktop } from "../../contracts/bridge";
import { MAX_IN_FLIGHT } from "./bindPtyStream";
import { liveTerminals } from "./liveTerminals";
import { createXtermEmulator } from "./xtermEmulator";

export interface TerminalAutomationHooks {
  /** `alternate`: a full-screen program has switched the terminal to its alternate screen. */
  list(): { ptyId: string; hiveId: string; paneIndex: number | null; paneId: string | null; cols: number; rows: number; alternate: boolean }[];
  text(ptyId: string, lastLines?: number): string | null;
  counters(ptyId: string): { inFlight: number; dropped: number; totalWritten: number; totalDropped: number } | null;
  /**
   * Writes `total` characters of `line` repeated, in pieces of `piece` characters, into a
   * terminal made like a pane's and sized like the pane of session `likePtyId`, shown over
   * it but bound to no session; resolves with the milliseconds until the emulator had
   * parsed all of it, the frames drawn meanwhile, its size and its last two rows.
   */
  writeBare(
    line: string,
    total: number,
    piece: number,
    likePtyId: string,
  ): Promise<{ ms: number; framesPerSecond: number; cols: number; rows: number; lastLines: string }>;
}

declare global {
  interface Window {
    __quellornTerminals?: TerminalAutomationHooks;
  }
}

// Made by the pane's own factory, so options, add-ons and renderer are the pane's; over the
// pane's element and fitted to it, so it has the pane's rows and columns and is drawn where
// the pane is, as it parses.
async function writeBare(line: string, total: number, piece: number, likePtyId: string) {
  const paneHost = document.querySelector(`[data-pty-id="${CSS.escape(likePtyId)}"] [data-terminal-host]`);
  if (!paneHost) throw new Error(`no terminal ${likePtyId} on screen`);
  const over = paneHost.getBoundingClientRect();
  const host = document.createElement("div");
  Object.assign(host.style, {
    position: "fixed",
    left: `${over.left}px`,
    top: `${over.top}px`,
    width: `${over.width}px`,
    height: `${over.height}px`,
    zIndex: "1000",
  });
  document.body.appendChild(host);
  const emulator = createXtermEmulator(host, { onKey: () => true, onWheel: () => true });
  try {
    emulator.fit();
    // The pieces are made before the clock starts, as flat strings like the ones a
    // delivery's JSON gives the pane.
    const pieces = new Map<number, string>();
    const repeated = line.repeat(Math.ceil(piece / line.length) + 1);
    const pieceAt = (offset: number, size: number) => {
      const key = offset * (piece + 1) + size;
      let made = pieces.get(key);
      if (made === undefined) {
        made = JSON.parse(JSON.stringify(repeated.slice(offset, offset + size))) as string;
        pieces.set(key, made);
      }
      return made;
    };
    for (let at = 0, offset = 0; at < total; at += piece, offset = (offset + piece) % line.length) pieceAt(offset, Math.min(piece, total - at));

    let frames = 0;
    let counting = true;
    const frame = () => {
      if (!counting) return;
      frames++;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    const started = performance.now();
    // At most MAX_IN_FLIGHT characters wait to be parsed, as in a pane; the next piece
    // follows as soon as there is room, so the emulator never waits for output.
    await new Promise<void>((resolve) => {
      let written = 0;
      let offset = 0;
      let inFlight = 0;
      let parsed = 0;
      const pump = () => {
        while (written < total && inFlight + Math.min(piece, total - written) <= MAX_IN_FLIGHT) {
          const text = pieceAt(offset, Math.min(piece, total - written));
          offset = (offset + text.length) % line.length;
          written += text.length;
          inFlight += text.length;
          emulator.write(text, () => {
            inFlight -= text.length;
            parsed += text.length;
            if (parsed >= total) resolve();
            else pump();
          });
        }
      };
      pump();
    });
    const ms = performance.now() - started;
    counting = false;
    return { ms, framesPerSecond: (frames * 1000) / ms, cols: emulator.cols, rows: emulator.rows, lastLines: emulator.bufferText(2) };
  } finally {
    emulator.dispose();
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
