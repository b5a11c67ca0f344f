// Joins one terminal session to its emulator: keystrokes and size changes go to the
// session, its output comes back. The session stops reading its program while too much of
// that output is unacknowledged, so every payload is acknowledged once the page is done
// with it: written ones when the emulator has parsed them, dropped ones at once. Output is
// handed to the emulator only while less than MAX_IN_FLIGHT characters wait to be parsed;
// a burst beyond that is dropped rather than queued, so a session that does not hold back
// cannot grow the page's memory without bound.
import { listen, type Unlisten } from "../../contracts/bridge";
import { errorText } from "../../contracts/errorText";
import { ptyApi } from "../workersApi";
import type { Disposable, TerminalEmulator } from "./emulator";

export const MAX_IN_FLIGHT = 4_194_304;
export const DRAINED_BELOW = 2_097_152;
/** Finished characters gathered before they are acknowledged while more output is still being parsed. */
export const ACK_BATCH = 16_384;

export const EXITED_LINE = "\r\n\x1b[2m[process exited]\x1b[0m";
export const errorLine = (payload: unknown) => `\r\n\x1b[31m[pty error] ${errorText(payload)}\x1b[0m`;

export interface PtyStreamBinding {
  /**
   * Characters handed to the emulator and not yet parsed, those dropped since the last
   * warning, and all written and dropped since the binding began.
   */
  counters(): { inFlight: number; dropped: number; totalWritten: number; totalDropped: number };
  dispose(): void;
}

// Runs a callback the emulator makes while it parses: a throw there would stop it.
function guarded(what: string, run: () => void): void {
  try {
    run();
  } catch (error) {
    console.error(`[terminal] ${what} failed`, error);
  }
}

function asOutput(payload: unknown): string | Uint8Array | null {
  if (typeof payload === "string") return payload;
  if (payload instanceof Uint8Array) return payload;
  if (Array.isArray(payload)) return Uint8Array.from(payload as number[]);
  return null;
}

export function bindPtyStream(emulator: TerminalEmulator, ptyId: string): PtyStreamBinding {
  let inFlight = 0;
  let dropped = 0;
  let totalWritten = 0;
  let totalDropped = 0;
  let disposed = false;
  const unlistens: Unlisten[] = [];
  // Finished with but not yet acknowledged. Acknowledgements are not held back behind one
  // another: the session reads again the sooner they arrive, and waiting for each answer
  // before sending the next left the emulator idle for a good part of a long output.
  let unacked = 0;
  let ackFailureLogged = false;

  // What typed keys and the emulator's answers to a program's queries go out as. Both
  // are called from inside the emulator's parser, so neither may throw into it.
  const handlers: Disposable[] = [
    emulator.onData((data) =>
      guarded("pty_write", () => ptyApi.write(ptyId, data).catch((error) => console.warn("[terminal] pty_write failed", error))),
    ),
    emulator.onResize(({ cols, rows }) => guarded("pty_resize", () => sendSize(cols, rows))),
  ];

  function sendSize(cols: number, rows: number): void {
    ptyApi.resize(ptyId, cols, rows).catch((error) => console.warn("[terminal] pty_resize failed", error));
  }
  sendSize(emulator.cols, emulator.rows);

  // Small output (an echo) is acknowledged as soon as nothing else waits to be parsed;
  // a stream in batches, well before the session's window is used up.
  function acknowledge(): void {
    if (disposed || unacked === 0 || (unacked < ACK_BATCH && inFlight > 0)) return;
    const units = unacked;
    unacked = 0;
    ptyApi.ack(ptyId, units).catch((error) => {
      // Units never acknowledged would shrink the session's window for good; they go
      // out again with the next acknowledgement.
      if (!disposed) unacked += units;
      if (ackFailureLogged) return;
      ackFailureLogged = true;
      console.warn("[terminal] pty_ack failed", error);
    });
  }

  // The emulator parses in passes of many writes, calling back for each; one
  // acknowledgement for what a pass finished, sent as it ends, costs the page a message
  // (and the host a wake-up) per pass instead of one per write, while the session hears
  // of it no later than the page could answer anyway.
  let ackDue = false;
  function finished(size: number): void {
    unacked += size;
    if (ackDue) return;
    ackDue = true;
    queueMicrotask(() => {
      ackDue = false;
      acknowledge();
    });
  }

  const onData = (payload: unknown) => {
    if (disposed) return;
    const output = asOutput(payload);
    if (output === null) return;
    const size = output.length;
    if (inFlight + size > MAX_IN_FLIGHT) {
      dropped += size;
      totalDropped += size;
      finished(size);
      return;
    }
    inFlight += size;
    totalWritten += size;
    emulator.write(output, () =>
      guarded("output acknowledgement", () => {
        inFlight = Math.max(0, inFlight - size);
        if (dropped > 0 && inFlight < DRAINED_BELOW) {
          console.warn(`[terminal:${ptyId}] backpressure drained, ${dropped} bytes dropped`);
          dropped = 0;
        }
        finished(size);
      }),
    );
  };
  const onExit = () => {
    if (!disposed) emulator.write(EXITED_LINE);
  };
  const onError = (payload: unknown) => {
    if (!disposed) emulator.write(errorLine(payload));
  };

  void Promise.allSettled([
    // Paced by the acknowledgements above, so it never waits for the page's frames.
    listen(`pty:data:${ptyId}`, (e) => onData(e.payload), { ownPace: true }),
    listen(`pty:exit:${ptyId}`, () => onExit()),
    listen(`pty:error:${ptyId}`, (e) => onError(e.payload)),
  ]).then((results) => {
    const subscribed = results.flatMap((r) => (r.status === "fulfilled" ? [r.value] : []));
    const failure = results.find((r) => r.status === "rejected");
    if (failure) console.error("[terminal] failed to attach pty listeners", failure.reason);
    // A view that went away while subscribing drops the subscriptions at once.
    if (disposed) subscribed.forEach((unlisten) => void unlisten().catch(() => {}));
    else unlistens.push(...subscribed);
  });

  return {
    counters: () => ({ inFlight, dropped, totalWritten, totalDropped }),
    dispose() {
      if (disposed) return;
      disposed = true;
      for (const unlisten of unlistens.splice(0)) void unlisten().catch(() => {});
      for (const handler of handlers) handler.dispose();
    },
  };
}
