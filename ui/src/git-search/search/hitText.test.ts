import { describe, expect, it } from "vitest";
import { clipHitText, highlightSegments, scalarToUtf16 } from "./hitText";

const highlighted = (text: string, matches: [number, number][]) =>
  highlightSegments(clipHitText(text, matches.map(([start, end]) => ({ start, end }))))
    .filter((s) => s.highlight)
    .map((s) => s.text);

describe("hit rows", () => {
  it("shows a long line as a window 100 characters before its first match, with the match at display position 101", () => {
    const text = Array.from({ length: 500 }, (_, i) => String.fromCharCode(0x4e00 + i)).join("");
    const clipped = clipHitText(text, [{ start: 350, end: 353 }]);
    expect(clipped.text).toBe(`…${text.slice(250, 450)}…`);
    expect(clipped.spans).toEqual([{ start: 101, end: 104 }]);
    expect(highlighted(text, [[350, 353]])).toEqual([text.slice(350, 353)]);
  });

  it("shows a short line whole", () => {
    expect(clipHitText("let x = 1", [{ start: 4, end: 5 }])).toEqual({ text: "let x = 1", spans: [{ start: 4, end: 5 }] });
  });

  it.each([
    ["after astral characters", "😀 b😀c", [[4, 5]], ["c"]],
    ["an astral match", "a🐝b🐝", [[1, 2], [3, 4]], ["🐝", "🐝"]],
    ["two-byte letters", "é = 1", [[2, 3]], ["="]],
    ["spans past the text", "ab", [[1, 9]], ["b"]],
  ] as const)("highlights by characters: %s", (_, text, spans, out) => {
    expect(highlighted(text, spans.map(([a, b]) => [a, b]))).toEqual(out);
  });

  it("keeps a window on astral text in whole characters", () => {
    const text = "🐝".repeat(300) + "x";
    const clipped = clipHitText(text, [{ start: 300, end: 301 }]);
    expect(clipped.text).toBe(`…${"🐝".repeat(100)}x`);
    expect(highlightSegments(clipped).filter((s) => s.highlight).map((s) => s.text)).toEqual(["x"]);
  });

  it.each([
    ["abc", 2, 2],
    ["😀bc", 1, 2],
    ["😀bc", 2, 3],
    ["ab", 5, 2],
  ])("scalarToUtf16(%s, %i)", (text, scalar, units) => {
    expect(scalarToUtf16(text, scalar)).toBe(units);
  });
});
