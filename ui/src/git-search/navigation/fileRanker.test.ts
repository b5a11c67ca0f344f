// Ranking query after query as they are typed: a longer query looked for among an earlier
// one's matches finds what looking through the whole index finds.
import { describe, expect, it } from "vitest";
import { FileRanker } from "./fileRanker";
import { fuzzyMatcher } from "./fuzzyMatcher";
import { matchFiles, rankFileMatches } from "./fuzzyRanking";
import { narrows } from "./queryNarrowing";

// Names a typo away from the words typed below, beside plain ones.
const TRAPS = [
  "buxton.ts", "btuton.ts", "buxtt.ts", "buton.md", "butt.css", "bu-tton.ts", "button.tsx", "btn.ts", "ubtton.ts", "Button12.tsx",
  "button1.ts", "index.ts", "indx.ts", "idnex.ts", "index.tsx", "index-ts.md", "cache3.ts", "cache31.ts", "cahce.ts",
  "main.ts", "mian.ts", "mainTs.ts", "helper.ts", "hlper.ts", "help-er.ts", "don't.md", "café.ts",
];
function generatedPaths(count: number): string[] {
  const words = ["button", "modal", "store", "config", "user", "parser", "helper", "index", "layout", "render", "cache", "panel"];
  let seed = 5;
  const next = (n: number) => Math.floor(((seed = (seed * 48271) % 2147483647) / 2147483647) * n);
  const paths = TRAPS.map((name, i) => `t${i % 3}/${name}`);
  for (let i = 0; i < count; i++) paths.push(`pkg${i % 9}/${words[next(words.length)]}${i % 4}/${words[next(words.length)]}${words[next(words.length)]}${i % 30}.ts`);
  return paths;
}
const PATHS = generatedPaths(3000);
const INDEX = { paths: PATHS, bases: PATHS.map((p) => p.slice(p.lastIndexOf("/") + 1)) };
const matchedBy = (query: string, on: string[]) => new Set(fuzzyMatcher.filter(on, query) ?? []);

describe("narrows", () => {
  it.each([
    ["b", "bu", true], ["bu", "but", false], ["but", "butt", false], ["butt", "butto", false], ["butto", "button", true],
    ["button", "buttons", true], ["butto", "butto", true], ["index", "index ts", true], ["index ", "index t", true],
    ["index t", "index ts", true], ["index ts", "index tsx", false], ["index", "index.ts", true], ["cache", "cache3", true],
    ["cache3", "cache31", true], ["ca3", "ca3b", true], ["main", "mian", false], ["main ts", "main", false], ["ab", "a b", false],
    ['"ma', '"mai', false], ["don", "don'", false], ["caf", "café", false], ["", "a", false],
  ])("%j to %j: %s", (earlier, next, expected) => {
    expect(narrows(earlier, next)).toBe(expected);
  });

  it.each([
    // Each a name the longer query matches and the shorter does not.
    ["bu", "but", "btuton.ts"], ["but", "butt", "buxtt.ts"], ["butt", "butto", "buxton.ts"],
  ])("is false where the longer %j's matches are not all among %j's (%s)", (earlier, next, name) => {
    expect(narrows(earlier, next)).toBe(false);
    expect(matchedBy(next, [name]).size).toBe(1);
    expect(matchedBy(earlier, [name]).size).toBe(0);
  });

  it("holds for every pair of typed queries it says so of", () => {
    const typed = ["button1", "buttons", "index ts", "index.tsx", "cache31", "helper", "modal ts", "pkg3 parser", "b u t", "usrcfg", "maints"];
    let pairs = 0;
    for (const word of typed) {
      for (let i = 1; i < word.length; i++) {
        for (let j = i + 1; j <= word.length; j++) {
          const earlier = word.slice(0, i);
          const next = word.slice(0, j);
          if (!narrows(earlier, next)) continue;
          pairs++;
          for (const on of [INDEX.bases, INDEX.paths]) {
            const before = matchedBy(earlier, on);
            for (const at of matchedBy(next, on)) expect(before.has(at), `${on[at]} matches ${next} and not ${earlier}`).toBe(true);
          }
        }
      }
    }
    expect(pairs).toBeGreaterThan(40);
  });
});

describe("matchFiles within an earlier query's matches", () => {
  it.each([
    ["butto", "button"], ["index", "index ts"], ["b", "bu"], ["cache", "cache31"], ["pkg3", "pkg3 parser"], ["usrcf", "usrcfg"],
    // Not narrowed: the whole index is looked through again.
    ["butt", "butto"], ["bu", "but"], ["main", "mian"],
  ])("%j then %j finds what the longer one alone finds", (earlier, next) => {
    const alone = matchFiles(next, INDEX);
    const after = matchFiles(next, INDEX, matchFiles(earlier, INDEX));
    expect(after).toEqual(alone);
  });
});

describe("FileRanker", () => {
  it("ranks keys typed and taken back as ranking each query alone does", () => {
    const ranker = new FileRanker();
    ranker.setIndex(INDEX);
    const recents = [PATHS[3]!, PATHS[500]!, PATHS[2]!];
    const recency = new Map(recents.map((p, i) => [p, i]));
    const sequence: string[] = [];
    for (const word of ["button1", "index ts", "cache31", "helpr", "pkg3 parser", "usrcfg", "btuton", "maints"]) {
      for (let i = 1; i <= word.length; i++) sequence.push(word.slice(0, i));
      for (let i = word.length - 1; i >= 1; i--) sequence.push(word.slice(0, i));
    }
    let found = 0;
    for (const query of sequence) {
      const rows = ranker.rank(query, recents, 50);
      expect(rows, query).toEqual(rankFileMatches(query, INDEX, recency, 50));
      found += rows.length;
    }
    expect(found).toBeGreaterThan(sequence.length * 10);
  });

  it("forgets the earlier matches when its index changes", () => {
    const ranker = new FileRanker();
    ranker.setIndex(INDEX);
    expect(ranker.rank("butto", [], 50).map((m) => m.path)).not.toContain("new/buttonsmith.ts");
    const paths = [...PATHS, "new/buttonsmith.ts"];
    ranker.setIndex({ paths, bases: paths.map((p) => p.slice(p.lastIndexOf("/") + 1)) });
    expect(ranker.rank("button", [], 500).map((m) => m.path)).toContain("new/buttonsmith.ts");
    expect(ranker.rank("", [], 50)).toEqual([]);
  });
});
