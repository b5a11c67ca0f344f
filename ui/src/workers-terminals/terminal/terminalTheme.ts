// The emulator's colours and fonts. Fonts follow the page's style variables, read once
// per view so a terminal keeps its cell size for its whole life.
import type { ITheme } from "@xterm/xterm";

export const TERMINAL_THEME: ITheme = {
  background: "#0F1F1A",
  foreground: "#FAF5E6",
  cursor: "#4ADE80",
  cursorAccent: "#0F1F1A",
  selectionBackground: "#4ADE8054",
  selectionInactiveBackground: "#4ADE8029",
  black: "#1A2520",
  red: "#F87171",
  green: "#4ADE80",
  yellow: "#FACC15",
  blue: "#38BDF8",
  magenta: "#FA8A4D",
  cyan: "#7DD3FC",
  white: "#F5EBC7",
  brightBlack: "#4F6857",
  brightRed: "#FCA5A5",
  brightGreen: "#6CE9A6",
  brightYellow: "#FDE047",
  brightBlue: "#7DD3FC",
  brightMagenta: "#FCAA80",
  brightCyan: "#7DD3FC",
  brightWhite: "#FDFBF2",
};

export const DEFAULT_FONT_FAMILY = '"JetBrains Mono", ui-monospace, SFMono-Regular, Menlo, Consolas, "Liberation Mono", monospace';
export const DEFAULT_FONT_SIZE = 14;
export const DEFAULT_LINE_HEIGHT = 1.25;

export interface TerminalFont {
  fontFamily: string;
  fontSize: number;
  lineHeight: number;
}

/** The number a style value starts with ("15px" gives 15), or the fallback unless it is positive. */
export function leadingPositiveNumber(value: string, fallback: number): number {
  const match = /^\s*([+]?(?:\d+\.?\d*|\.\d+))/.exec(value);
  const n = match ? Number(match[1]) : NaN;
  return Number.isFinite(n) && n > 0 ? n : fallback;
}

export function readTerminalFont(style: Pick<CSSStyleDeclaration, "getPropertyValue">): TerminalFont {
  const family = style.getPropertyValue("--font-mono").trim();
  return {
    fontFamily: family === "" ? DEFAULT_FONT_FAMILY : family,
    fontSize: leadingPositiveNumber(style.getPropertyValue("--text-md"), DEFAULT_FONT_SIZE),
    lineHeight: leadingPositiveNumber(style.getPropertyValue("--leading-snug"), DEFAULT_LINE_HEIGHT),
  };
}
