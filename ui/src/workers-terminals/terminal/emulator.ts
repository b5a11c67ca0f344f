// What the pane needs of a terminal emulator. The real one is xterm.js (xtermEmulator.ts);
// keeping the pane's logic on this small surface lets it run against a stand-in where
// there is no canvas or layout engine.

export interface Disposable {
  dispose(): void;
}

export interface TerminalEmulator {
  readonly cols: number;
  readonly rows: number;
  /** Hands output to the emulator; `onParsed` runs once the emulator has processed it. */
  write(data: string | Uint8Array, onParsed?: () => void): void;
  /** What the user typed or pasted, as the emulator encodes it for the program. */
  onData(handler: (data: string) => void): Disposable;
  onResize(handler: (size: { cols: number; rows: number }) => void): Disposable;
  hasSelection(): boolean;
  getSelection(): string;
  paste(text: string): void;
  focus(): void;
  /** True while a full-screen program has switched to the alternate screen. */
  isAlternateScreen(): boolean;
  scrollLines(amount: number): void;
  findNext(term: string, incremental: boolean): boolean;
  findPrevious(term: string): boolean;
  clearSearch(): void;
  /** Fits rows and columns to the element the emulator was opened in. */
  fit(): void;
  /** The buffer (scrollback and screen) as text, one line per row; only its last rows when `lastLines` is given. */
  bufferText(lastLines?: number): string;
  dispose(): void;
}

/** Keyboard and wheel events offered to the pane first; answering false keeps them from the emulator. */
export interface EmulatorHooks {
  onKey(event: KeyboardEvent): boolean;
  onWheel(event: WheelEvent): boolean;
}

/** Makes an emulator inside `host`. */
export type EmulatorFactory = (host: HTMLElement, hooks: EmulatorHooks) => TerminalEmulator;
