import { describe, expect, it } from "vitest";
import type { SearchHit } from "../../contracts/search";
import { expandReplacement, hasUnsupportedRegexFeature, joinHivePath, replaceInContent, type ReplaceOptions } from "./replace";

const hit = (line: number, text: string, matches: [number, number][]): SearchHit => ({
  file: "a.txt", line, column: (matches[0]?.[0] ?? 0) + 1, text,
  matches: matches.map(([start, end]) => ({ start, end })), contextBefore: [], contextAfter: [],
});
const literal: ReplaceOptions = { regex: false, caseInsensitive: false, wholeWord: false };
const regex: ReplaceOptions = { regex: true, caseInsensitive: false, wholeWord: false };

describe("replaceInContent", () => {
  const cases: { name: string; text: string; hits: SearchHit[]; options: ReplaceOptions; query: string; replacement: string; out: string; replaced: number }[] = [
    {
      name: "a literal replacement is inserted as it is, $1 included",
      text: "foo bar\nfoo\n", hits: [hit(1, "foo bar", [[0, 3]]), hit(2, "foo", [[0, 3]])],
      options: literal, query: "foo", replacement: "$1", out: "$1 bar\n$1\n", replaced: 2,
    },
    {
      name: "only the reported spans change, never other occurrences on unreported lines",
      text: "x foo\nfoo\n", hits: [hit(1, "x foo", [[2, 5]])],
      options: literal, query: "foo", replacement: "bar", out: "x bar\nfoo\n", replaced: 1,
    },
    {
      name: "regex groups swap in every match of the hit lines",
      text: "a=1, b=2\nc=3\n", hits: [hit(1, "a=1, b=2", [[0, 3], [5, 8]])],
      options: regex, query: "(\\w)=(\\d)", replacement: "$2=$1", out: "1=a, 2=b\nc=3\n", replaced: 2,
    },
    {
      name: "$$, $& and a missing group",
      text: "ab\n", hits: [hit(1, "ab", [[0, 2]])],
      options: regex, query: "(a)b", replacement: "[$$|$&|$1|$7]", out: "[$|ab|a|]\n", replaced: 1,
    },
    {
      name: "case-insensitive whole words",
      text: "Foo food FOO\n", hits: [hit(1, "Foo food FOO", [[0, 3], [9, 12]])],
      options: { regex: true, caseInsensitive: true, wholeWord: true }, query: "foo", replacement: "x", out: "x food x\n", replaced: 2,
    },
    {
      name: "carriage returns stay at the ends of their lines",
      text: "one foo\r\ntwo\r\nfoo\r\n", hits: [hit(1, "one foo", [[4, 7]]), hit(3, "foo", [[0, 3]])],
      options: literal, query: "foo", replacement: "bar", out: "one bar\r\ntwo\r\nbar\r\n", replaced: 2,
    },
    {
      name: "spans count characters, so a match after an astral character lands right",
      text: "🐝 bee 🐝 bee\n", hits: [hit(1, "🐝 bee 🐝 bee", [[2, 5], [8, 11]])],
      options: literal, query: "bee", replacement: "wasp", out: "🐝 wasp 🐝 wasp\n", replaced: 2,
    },
    {
      name: "lines beyond the text and empty or reversed spans change nothing",
      text: "foo\n", hits: [hit(9, "foo", [[0, 3]]), hit(1, "foo", [[2, 2], [3, 1]])],
      options: literal, query: "foo", replacement: "bar", out: "foo\n", replaced: 0,
    },
    {
      name: "a regex the page cannot compile falls back to the spans",
      text: "a(b\n", hits: [hit(1, "a(b", [[1, 2]])],
      options: regex, query: "(", replacement: "[", out: "a[b\n", replaced: 1,
    },
  ];
  for (const c of cases) {
    it(c.name, () => {
      expect(replaceInContent(c.text, c.hits, c.options, c.replacement, c.query)).toEqual({ text: c.out, replaced: c.replaced });
    });
  }
});

describe("expandReplacement", () => {
  it.each([
    ["$1-$2", "ab", ["a", "b"], "a-b"],
    ["$$1", "ab", ["a"], "$1"],
    ["$&$&", "ab", [], "abab"],
    ["$3", "ab", ["a"], ""],
    ["$2", "ab", ["a", undefined], ""],
  ] as const)("%s", (replacement, match, groups, out) => {
    expect(expandReplacement(replacement, match, groups)).toBe(out);
  });
});

describe("hasUnsupportedRegexFeature", () => {
  it.each([
    ["(?<=a)b", true],
    ["(?<!a)b", true],
    ["(?<name>a)", true],
    ["\\p{L}+", true],
    ["\\P{L}", true],
    ["(?:a)|b", false],
    ["p{1}", false],
  ])("%s", (query, unsupported) => {
    expect(hasUnsupportedRegexFeature(query)).toBe(unsupported);
  });
});

describe("joinHivePath", () => {
  it.each([
    ["/home/ada/bees", "src/a.ts", "/home/ada/bees/src/a.ts"],
    ["/home/ada/bees/", "src/a.ts", "/home/ada/bees/src/a.ts"],
    ["/home/ada/bees", "", "/home/ada/bees"],
    ["C:\\bees", "src/a.ts", "C:\\bees\\src\\a.ts"],
  ])("%s + %s", (root, relative, out) => {
    expect(joinHivePath(root, relative)).toBe(out);
  });
});
