// Syntax colouring of diff lines with the editor's real language supports and colours.
import { describe, expect, it } from "vitest";
import { editorHighlightStyle } from "../../../editor-files/editorTheme";
import { tags } from "@lezer/highlight";
import { HIGHLIGHT_CACHE_SIZE, highlightCacheSize, highlightLine, type HighlightedLine } from "./highlightLine";

/** Colours `text`, waiting for the language to load when it is not yet. */
async function coloured(path: string, text: string): Promise<HighlightedLine | null> {
  let loaded!: () => void;
  const load = new Promise<void>((resolve) => (loaded = resolve));
  const first = highlightLine(path, text, loaded);
  if (first !== null) return first;
  await load;
  return highlightLine(path, text, () => {});
}

const classOf = (line: HighlightedLine, text: string) => line.find((p) => p.text === text)?.className ?? null;

describe("highlightLine", () => {
  it("cuts a line into pieces of the editor's colours and keeps every character", async () => {
    const keyword = editorHighlightStyle.style([tags.keyword]);
    const string = editorHighlightStyle.style([tags.string]);
    const cases: [path: string, text: string, keywordText: string, stringText: string][] = [
      ["src/a.ts", 'const name: string = "x"; // note', "const", '"x"'],
      ["tool.py", "def run(): return 'ok'", "def", "'ok'"],
      ["build.sh", "if true; then echo 'hi'; fi", "if", "'hi'"],
    ];
    for (const [path, text, keywordText, stringText] of cases) {
      const line = await coloured(path, text);
      expect(line, path).not.toBeNull();
      expect(line!.map((p) => p.text).join(""), path).toBe(text);
      expect(classOf(line!, keywordText), path).toBe(keyword);
      expect(classOf(line!, stringText), path).toBe(string);
    }
  });

  it("leaves files of no known language plain and never calls back for them", () => {
    let calls = 0;
    for (const path of ["notes.txt", "Makefile", ".env"]) expect(highlightLine(path, "if (x) return 1;", () => (calls += 1))).toBeNull();
    expect(calls).toBe(0);
  });

  it("answers plain while the language loads, then calls back once it can colour", async () => {
    let calls = 0;
    let loaded!: () => void;
    const load = new Promise<void>((resolve) => (loaded = resolve));
    expect(highlightLine("lib.rs", "fn main() {}", () => { calls += 1; loaded(); })).toBeNull();
    await load;
    expect(calls).toBe(1);
    expect(classOf(highlightLine("lib.rs", "fn main() {}", () => {})!, "fn")).toBe(editorHighlightStyle.style([tags.keyword]));
  });

  it("hands out a kept line again and keeps at most the bound, dropping the oldest", async () => {
    const first = await coloured("a.js", "let kept = 0;");
    expect(highlightLine("a.js", "let kept = 0;", () => {})).toBe(first);
    for (let i = 0; i <= HIGHLIGHT_CACHE_SIZE; i++) highlightLine("a.js", `let v${i} = ${i};`, () => {});
    expect(highlightCacheSize()).toBe(HIGHLIGHT_CACHE_SIZE);
    const again = highlightLine("a.js", "let kept = 0;", () => {});
    expect(again).not.toBe(first);
    expect(again).toEqual(first);
  });
});
