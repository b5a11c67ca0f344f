// A stand-in emulator for unit tests: records what is written, parses only when told,
// and lets a test type, resize, select and press keys.
import type { EmulatorFactory, EmulatorHooks, TerminalEmulator } from "./emulator";

export interface FakeEmulator extends TerminalEmulator {
  written: string[];
  /** Runs the parse callbacks of everything written so far. */
  parseAll(): void;
  /** Runs the parse callbacks of the oldest `count` writes not yet parsed. */
  parseNext(count?: number): void;
  type(data: string): void;
  resize(cols: number, rows: number): void;
  selection: string;
  alternate: boolean;
  scrolled: number[];
  pasted: string[];
  disposed: boolean;
  hooks: EmulatorHooks;
  dataListeners(): number;
}

export function makeFakeEmulator(hooks: EmulatorHooks = { onKey: () => true, onWheel: () => true }): FakeEmulator {
  let cols = 100;
  let rows = 30;
  const pending: (() => void)[] = [];
  const dataHandlers = new Set<(d: string) => void>();
  const resizeHandlers = new Set<(s: { cols: number; rows: number }) => void>();
  const fake: FakeEmulator = {
    get cols() {
      return cols;
    },
    get rows() {
      return rows;
    },
    written: [],
    selection: "",
    alternate: false,
    scrolled: [],
    pasted: [],
    disposed: false,
    hooks,
    write(data, onParsed) {
      fake.written.push(typeof data === "string" ? data : new TextDecoder().decode(data));
      if (onParsed) pending.push(onParsed);
    },
    parseAll() {
      for (const done of pending.splice(0)) done();
    },
    parseNext(count = 1) {
      for (const done of pending.splice(0, count)) done();
    },
    onData(handler) {
      dataHandlers.add(handler);
      return { dispose: () => dataHandlers.delete(handler) };
    },
    onResize(handler) {
      resizeHandlers.add(handler);
      return { dispose: () => resizeHandlers.delete(handler) };
    },
    type: (data) => dataHandlers.forEach((h) => h(data)),
    resize(c, r) {
      cols = c;
      rows = r;
      resizeHandlers.forEach((h) => h({ cols: c, rows: r }));
    },
    dataListeners: () => dataHandlers.size,
    hasSelection: () => fake.selection !== "",
    getSelection: () => fake.selection,
    paste: (text) => void fake.pasted.push(text),
    focus: () => {},
    isAlternateScreen: () => fake.alternate,
    scrollLines: (n) => void fake.scrolled.push(n),
    findNext: () => false,
    findPrevious: () => false,
    clearSearch: () => {},
    fit: () => {},
    bufferText: () => fake.written.join(""),
    dispose() {
      fake.disposed = true;
    },
  };
  return fake;
}

/** A factory that keeps every emulator it made, newest last. */
export function fakeEmulatorFactory(): EmulatorFactory & { made: FakeEmulator[] } {
  const made: FakeEmulator[] = [];
  const factory: EmulatorFactory = (_host, hooks) => {
    const emulator = makeFakeEmulator(hooks);
    made.push(emulator);
    return emulator;
  };
  return Object.assign(factory, { made });
}
