// The real emulator: xterm.js with its fit, search, Unicode 11 and clipboard add-ons, drawn
// by WebGL when a context can be had and by the DOM renderer otherwise.
import { Terminal, type ITerminalOptions } from "@xterm/xterm";
import { FitAddon } from "@xterm/addon-fit";
import { SearchAddon } from "@xterm/addon-search";
import { Unicode11Addon } from "@xterm/addon-unicode11";
import { ClipboardAddon, type IClipboardProvider } from "@xterm/addon-clipboard";
import { WebglAddon } from "@xterm/addon-webgl";
import "@xterm/xterm/css/xterm.css";
import type { EmulatorFactory, EmulatorHooks, TerminalEmulator } from "./emulator";
import { keepParsingThroughFailures } from "./parserGuard";
import { readTerminalFont, TERMINAL_THEME } from "./terminalTheme";

const SEARCH_DECORATIONS = {
  matchBackground: "#FACC1555",
  matchOverviewRuler: "#FACC15",
  activeMatchBackground: "#4ADE8088",
  activeMatchColorOverviewRuler: "#4ADE80",
};

export function terminalOptions(isMac: boolean): ITerminalOptions {
  const font = readTerminalFont(getComputedStyle(document.documentElement));
  return {
    ...font,
    theme: TERMINAL_THEME,
    scrollback: 10_000,
    cursorBlink: true,
    cursorStyle: "block",
    macOptionIsMeta: isMac,
    drawBoldTextInBrightColors: true,
    // The Unicode 11 widths and search highlights are behind the proposed API.
    allowProposedApi: true,
  };
}

// Programs may put text on the clipboard (OSC 52, selection "c"); reading it back is
// never offered to them, since whatever runs in the pane would see the user's clipboard.
const writeOnlyClipboard: IClipboardProvider = {
  readText: () => "",
  writeText: (selection, text) => {
    if (selection !== "c" || text === "") return;
    return navigator.clipboard?.writeText(text).catch((error) => console.warn("[terminal] clipboard write failed", error));
  },
};

function loadRenderer(term: Terminal): void {
  try {
    // The drawing is kept between frames: a page drawn without compositing (as where
    // OpenGL runs on the processor) paints the canvas from it whenever it repaints, and
    // with a buffer cleared after each frame a pane showed nothing of what it drew until
    // its next output (a new shell's prompt stayed blank).
    const webgl = new WebglAddon(true);
    webgl.onContextLoss(() => {
      console.warn("[terminal] WebGL context lost; disposing renderer");
      webgl.dispose();
    });
    term.loadAddon(webgl);
  } catch {
    console.warn("[terminal] WebGL unavailable, using DOM renderer fallback");
  }
}

export function isMacPlatform(): boolean {
  return /mac/i.test(navigator.platform);
}

export const createXtermEmulator: EmulatorFactory = (host: HTMLElement, hooks: EmulatorHooks): TerminalEmulator => {
  const term = new Terminal(terminalOptions(isMacPlatform()));
  if (!keepParsingThroughFailures(term, (error) => console.error("[terminal] output sequence failed", error))) {
    console.warn("[terminal] cannot guard the emulator's parser; a failing sequence would stop the pane");
  }
  const fit = new FitAddon();
  const search = new SearchAddon();
  term.loadAddon(fit);
  term.loadAddon(search);
  term.loadAddon(new Unicode11Addon());
  term.unicode.activeVersion = "11";
  term.loadAddon(new ClipboardAddon(undefined, writeOnlyClipboard));
  term.attachCustomKeyEventHandler(hooks.onKey);
  term.attachCustomWheelEventHandler(hooks.onWheel);
  // Registered after the clipboard add-on, so it sees OSC 52 first: a read request
  // ("?") ends here unanswered, anything else goes on to the add-on.
  const clipboardQueries = term.parser.registerOscHandler(52, (data) => data.split(";")[1] === "?");

  // The emulator parses output from the start but is drawn only once its element has a
  // size: opened inside a hidden grid it would measure its cells as zero and never fit.
  let opened = false;
  const openWhenSized = () => {
    if (opened || host.clientWidth === 0 || host.clientHeight === 0) return;
    opened = true;
    term.open(host);
    loadRenderer(term);
  };
  openWhenSized();

  return {
    get cols() {
      return term.cols;
    },
    get rows() {
      return term.rows;
    },
    write: (data, onParsed) => term.write(data, onParsed),
    onData: (handler) => term.onData(handler),
    onResize: (handler) => term.onResize(handler),
    hasSelection: () => term.hasSelection(),
    getSelection: () => term.getSelection(),
    paste: (text) => term.paste(text),
    focus: () => term.focus(),
    isAlternateScreen: () => term.buffer.active.type === "alternate",
    scrollLines: (amount) => term.scrollLines(amount),
    findNext: (text, incremental) => search.findNext(text, { incremental, decorations: SEARCH_DECORATIONS }),
    findPrevious: (text) => search.findPrevious(text, { decorations: SEARCH_DECORATIONS }),
    clearSearch: () => {
      search.clearDecorations();
      term.clearSelection();
    },
    fit: () => {
      openWhenSized();
      if (opened) fit.fit();
    },
    bufferText: (lastLines) => {
      const buffer = term.buffer.active;
      const lines: string[] = [];
      for (let i = lastLines === undefined ? 0 : Math.max(0, buffer.length - lastLines); i < buffer.length; i++) lines.push(buffer.getLine(i)?.translateToString(true) ?? "");
      return lines.join("\n");
    },
    dispose: () => {
      clipboardQueries.dispose();
      term.dispose();
    },
  };
};
