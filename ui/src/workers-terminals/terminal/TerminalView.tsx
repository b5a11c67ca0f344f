// One emulator bound to one terminal session: output, input, fitting to the pane, the
// pane's keys and wheel, and the search bar.
import { useEffect, useRef, useState } from "react";
import { ptyApi } from "../workersApi";
import { appBus } from "../../shell/appBus";
import { bindPtyStream } from "./bindPtyStream";
import type { EmulatorFactory, TerminalEmulator } from "./emulator";
import { liveTerminals } from "./liveTerminals";
import { handleTerminalKey, handleTerminalWheel, type KeyActions } from "./terminalInput";
import { TerminalSearchBar } from "./TerminalSearchBar";

export const FIT_DEBOUNCE_MS = 80;

export interface TerminalViewProps {
  ptyId: string;
  hiveId: string;
  /** The pane's index in the hive's layout; null for a plain terminal the user opened. */
  paneIndex: number | null;
  paneId?: string;
  /** Written into the terminal once, as its own lines. */
  notice?: string | null;
  createEmulator: EmulatorFactory;
  isMac?: boolean;
}

function clipboard(): Clipboard {
  if (!navigator.clipboard) throw new Error("clipboard unavailable");
  return navigator.clipboard;
}

export function TerminalView({ ptyId, hiveId, paneIndex, paneId, notice, createEmulator, isMac = false }: TerminalViewProps) {
  const outer = useRef<HTMLDivElement>(null);
  const host = useRef<HTMLDivElement>(null);
  const [emulator, setEmulator] = useState<TerminalEmulator | null>(null);
  const [searching, setSearching] = useState(false);
  const noticeWritten = useRef<string | null>(null);

  useEffect(() => {
    const element = host.current;
    if (!element) return;
    let made: TerminalEmulator | null = null;
    const actions: KeyActions = {
      isMac,
      openSearch: () => setSearching(true),
      sendInterrupt: () =>
        void ptyApi.write(ptyId, [3]).catch((error) => console.warn("[terminal] pty_write failed", error)),
      readClipboard: () => clipboard().readText(),
      writeClipboard: (text) => clipboard().writeText(text),
    };
    made = createEmulator(element, {
      onKey: (event) => (made ? handleTerminalKey(event, made, actions) : true),
      onWheel: (event) => (made ? handleTerminalWheel(event, made) : true),
    });
    const emulatorMade = made;
    const binding = bindPtyStream(emulatorMade, ptyId);
    liveTerminals.set(ptyId, { ptyId, hiveId, paneIndex, paneId, emulator: emulatorMade, binding });
    setEmulator(emulatorMade);

    const fitNow = () => {
      if (element.clientWidth === 0 || element.clientHeight === 0) return;
      try {
        emulatorMade.fit();
      } catch (error) {
        console.warn("[terminal] fit failed", error);
      }
    };
    fitNow();
    const frame = requestAnimationFrame(fitNow);
    let timer: ReturnType<typeof setTimeout> | undefined;
    const observer =
      typeof ResizeObserver === "undefined"
        ? null
        : new ResizeObserver(() => {
            clearTimeout(timer);
            timer = setTimeout(fitNow, FIT_DEBOUNCE_MS);
          });
    observer?.observe(element);

    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
      observer?.disconnect();
      // Handlers first, so that events arriving during the teardown find nothing to write to.
      binding.dispose();
      if (liveTerminals.get(ptyId)?.emulator === emulatorMade) liveTerminals.delete(ptyId);
      try {
        emulatorMade.dispose();
      } catch (error) {
        console.warn("[terminal] dispose failed", error);
      }
    };
    // One emulator for the life of the view; the session id of a view never changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (!emulator || !notice || noticeWritten.current === notice) return;
    noticeWritten.current = notice;
    emulator.write(notice);
  }, [emulator, notice]);

  useEffect(
    () =>
      appBus.on("terminal.search.open", () => {
        if (outer.current?.contains(document.activeElement)) setSearching(true);
      }),
    [],
  );

  const closeSearch = () => {
    setSearching(false);
    emulator?.clearSearch();
    emulator?.focus();
  };

  return (
    <div
      ref={outer}
      className="relative h-full w-full overflow-hidden bg-[#0F1F1A]"
      data-keymap-context="terminal.focused"
      data-pane-id={paneId}
      data-pty-id={ptyId}
    >
      {searching && emulator && <TerminalSearchBar search={emulator} onClose={closeSearch} />}
      <div ref={host} className="absolute inset-1" data-terminal-host />
    </div>
  );
}
