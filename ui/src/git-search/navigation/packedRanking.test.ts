// Matching and ranking over packed names: the same matches as the matcher finds and the
// same rows as ranking every match, with the matcher itself as the judge.
import { describe, expect, it, vi } from "vitest";
import { FileRanker } from "./fileRanker";
import { fuzzyMatcher } from "./fuzzyMatcher";
import { matchFiles, rankFileMatches } from "./fuzzyRanking";
import { LetterPairs } from "./letterPairs";
import { packNames } from "./packedNames";
import { filterOneMore, filterPacked, PackedIndex, rankPacked } from "./packedRanking";

/** Seeded, so each run draws the same. */
function drawer(seed: number) {
  let state = seed;
  return (n: number) => {
    state = (state * 48271) % 2147483647;
    return state % n;
  };
}

/** Short names over few characters, so that most queries match some names in most ways: exactly, with a typo, across case and bounds. */
function crowdedNames(count: number, alphabet: string, seed: number): string[] {
  const draw = drawer(seed);
  return Array.from({ length: count }, () => Array.from({ length: 1 + draw(12) }, () => alphabet[draw(alphabet.length)]).join(""));
}

function drawnQueries(count: number, alphabet: string, seed: number): string[] {
  const draw = drawer(seed);
  return Array.from({ length: count }, () => Array.from({ length: 1 + draw(7) }, () => alphabet[draw(alphabet.length)]).join(""));
}

const NAMES = [
  ...crowdedNames(3000, "abcABb1'._ -", 3),
  ...crowdedNames(1000, "abcdeABCDE0123'._- xé", 7),
  "button.ts", "Button.ts", "BUTTON.ts", "buxton.ts", "btuton.ts", "bbutton.ts", "butt.css", "bu-tton.ts", "Button12.tsx", "button1.ts",
  "index.ts", "indx.ts", "idnex.ts", "index-ts.md", "cache3.ts", "cache31.ts", "cahce.ts", "don't.md", "café.ts", "straße.md",
  "Kelvin\u212A.ts", "a\nb.ts", "aab.ts", "abab.ts", "mainMain.ts", "MAINmain.ts",
  // Words apart only by a line break, or by what might be one.
  "index\nts.md", "index\rts.md", "index\u2028ts.md", "indexéts.md", "ts\nindex.md", "b\u2029u.ts",
];

// The best of the names for the query is `best`, and the ranker over the packed names
// answers as ranking every match does, for the best alone and for all of them.
function expectBestAsRankingEveryMatch(query: string, best: string, others: string[]) {
  const names = [...others, best];
  const tied = { paths: names.map((n) => `d/${n}`), bases: names };
  const whole = rankFileMatches(query, tied, new Map(), 1);
  expect(whole.map((m) => m.path)).toEqual([`d/${best}`]);
  const ranker = new FileRanker(true);
  ranker.setIndex(tied);
  expect(ranker.rank(query, [], 1)).toEqual(whole);
  expect(ranker.rank(query, [], 50)).toEqual(rankFileMatches(query, tied, new Map(), 50));
}

describe("packNames after a change", () => {
  const before = ["b.ts", "a.ts", "B.ts", "c.ts", "a.ts", "item10.ts", "item2.ts", "é.md", "a.ts"];
  // Positions gone from `before` (ascending) and the names that come after the rest.
  it.each([
    [[], ["0.ts", "a.ts", "zz.ts"]],
    [[0], []],
    [[1, 4, 8], ["a.ts", "a.ts"]],
    [[2, 3, 7], ["A.ts", "c.ts", "item1.ts", "é.md", "b.ts"]],
    [[0, 1, 2, 3, 4, 5, 6, 7, 8], ["x.ts", "a.ts"]],
  ])("without %j and with %j packs as packing the new names whole", (removed, added) => {
    const gone = new Set<number>(removed);
    const after = [...before.filter((_, i) => !gone.has(i)), ...added];
    expect(packNames(after, { before: packNames(before), removed })).toEqual(packNames(after));
  });
});

describe("filterPacked", () => {
  const packed = packNames(NAMES);
  const TRICKY = [
    "b", "B", "bu", "but", "butt", "butto", "button", "buton", "buttno", "bttn", "Button", "BUTTON", "button1", "b u t", "bu tt",
    "index ts", "idx", "cache3", "cache31", "ca3", "c3", "aab", "aaab", "abab", "baab", "main", "mian", "mainm", "k", "K",
    "\u212A", "don't", "don", '"butt"', '"b', "é", "café", "ab-", "-", "  ", "a.b", "ts", "1", "12", "bb", "bbb",
    "ts index", "index.ts", "indx ts", "a b", "b a", "b u", "a b a", "ab ab", "main main", "main-main", "b 1", "index md",
  ];
  it.each(TRICKY)("finds what the matcher finds for %j", (query) => {
    expect(filterPacked(NAMES, packed, query)).toEqual(fuzzyMatcher.filter(NAMES, query) ?? []);
  });

  it("finds what the matcher finds for a thousand drawn queries, over all names and within a part", () => {
    const within = NAMES.map((_, i) => i).filter((i) => i % 3 !== 1);
    let found = 0;
    for (const query of drawnQueries(1000, "abcAab1 '", 11)) {
      const all = fuzzyMatcher.filter(NAMES, query) ?? [];
      expect(filterPacked(NAMES, packed, query), query).toEqual(all);
      expect(filterPacked(NAMES, packed, query, within), query).toEqual(fuzzyMatcher.filter(NAMES, query, within) ?? []);
      found += all.length;
    }
    // Most drawn queries match something, and not everything.
    expect(found).toBeGreaterThan(10000);
    expect(found).toBeLessThan(1000 * NAMES.length / 4);
  });
});

describe("filterOneMore", () => {
  const packed = packNames(NAMES);

  it("holds every name the matcher finds for a run and any one letter more", () => {
    const runs = [...new Set(drawnQueries(400, "abcde", 13).map((q) => q.replace(/[^a-z]/g, "")).filter((q) => q.length > 0))];
    runs.push("butto", "butt", "but", "bu", "inde", "ind", "cahc", "main");
    let found = 0;
    for (const run of runs) {
      const within = new Set(filterOneMore(packed, run));
      for (const next of "abcdeostnxz") {
        const matched = fuzzyMatcher.filter(NAMES, run + next) ?? [];
        found += matched.length;
        for (const at of matched) expect(within.has(at), `${run}+${next}: ${JSON.stringify(NAMES[at])}`).toBe(true);
      }
    }
    // The names drawn are crowded enough that most of these queries match some.
    expect(found).toBeGreaterThan(1000);
  });
});

describe("LetterPairs", () => {
  it("holds, for every pair of letters, the names the matcher finds for it as a query, built a few names at a time", () => {
    const pairs = new LetterPairs(packNames(NAMES), 7);
    let steps = 0;
    while (pairs.step()) steps++;
    expect(steps).toBeGreaterThan(2 * NAMES.length / 7 - 2);
    let found = 0;
    for (let a = 97; a <= 122; a++) {
      for (let b = 97; b <= 122; b++) {
        const query = String.fromCharCode(a, b);
        const matched = fuzzyMatcher.filter(NAMES, query) ?? [];
        expect(Array.from(pairs.holding(a, b)!), query).toEqual(matched);
        found += matched.length;
      }
    }
    // The names are crowded with a few letters: many pairs are held, in many names.
    expect(found).toBeGreaterThan(5000);
  });

  it("knows no pair until every name is read", () => {
    const pairs = new LetterPairs(packNames(NAMES), 1000);
    pairs.step();
    expect(pairs.holding(97, 98)).toBeNull();
  });
});

describe("rankPacked", () => {
  const paths = NAMES.map((name, i) => `${["a", "b", "ab", "Ab", "c1"][i % 5]}/${["x", "y"][i % 2]}/${name}`);
  const index = { paths, bases: NAMES };
  const packedIndex = new PackedIndex(index);
  packedIndex.packPaths();
  const recents = [paths[5]!, paths[1234]!, paths[3999]!, paths[4002]!];

  it("finds the paths the matcher finds, through their folders, for a thousand drawn queries", () => {
    const within = paths.map((_, i) => i).filter((i) => i % 4 !== 1);
    let found = 0;
    for (const query of [...drawnQueries(1000, "abcAab1 '", 19), "c1", "Ab", "x", "y"]) {
      const bases = fuzzyMatcher.filter(NAMES, query) ?? [];
      const all = fuzzyMatcher.filter(paths, query) ?? [];
      expect(packedIndex.filter(paths, query, undefined, "path", bases), query).toEqual(all);
      const basesWithin = fuzzyMatcher.filter(NAMES, query, within) ?? [];
      expect(packedIndex.filter(paths, query, within, "path", basesWithin), query).toEqual(fuzzyMatcher.filter(paths, query, within) ?? []);
      found += all.length - bases.length;
    }
    // Many paths match by their folders alone.
    expect(found).toBeGreaterThan(5000);
  });

  it("ranks a thousand drawn queries as ranking every match does, with and without recents, at several limits", () => {
    let rows = 0;
    const draw = drawer(17);
    for (const query of drawnQueries(1000, "abcAab1 /", 13)) {
      const limit = [50, 1, 7, 200][draw(4)]!;
      const recency = new Map((draw(2) === 0 ? [] : recents).map((p, i) => [p, i] as const));
      const matched = matchFiles(query.trim() || "a", index, null, packedIndex.filter);
      const ranked = rankPacked(matched, index, packedIndex.of(matched.source)!, recency, limit);
      expect(ranked, query).toEqual(rankFileMatches(matched.needle, index, recency, limit));
      rows += ranked?.length ?? 0;
    }
    expect(rows).toBeGreaterThan(10000);
  });

  // Names matched alike come in the case typed first, then in the order of their names'
  // characters (upper case first, "10" before "2"), and the same name in the order of the index.
  it.each([
    ["button", ["a/button.ts", "b/Button.ts", "c/button.ts", "d/BUTTON.ts", "e/button.ts"], ["a/button.ts", "c/button.ts", "e/button.ts", "d/BUTTON.ts", "b/Button.ts"]],
    ["item", ["x/item2.ts", "x/item10.ts", "y/item2.ts", "x/Item3.ts"], ["x/item10.ts", "x/item2.ts", "y/item2.ts", "x/Item3.ts"]],
    ["Main", ["z/main.ts", "a/main.ts", "m/MAIN.ts", "k/Main.ts", "b/Main.ts"], ["k/Main.ts", "b/Main.ts", "m/MAIN.ts", "z/main.ts", "a/main.ts"]],
  ])("orders the tied matches of %j by case, then by name, then by place", (query, list, expected) => {
    const tied = { paths: list, bases: list.map((p) => p.slice(p.lastIndexOf("/") + 1)) };
    const ranker = new FileRanker(true);
    ranker.setIndex(tied);
    const rows = ranker.rank(query, [], 50).map((m) => m.path);
    expect(rows).toEqual(expected);
    expect(rows).toEqual(rankFileMatches(query, tied, new Map(), 50).map((m) => m.path));
    // Cut anywhere, the rows are the first of the whole order.
    for (let limit = 1; limit < list.length; limit++) expect(ranker.rank(query, [], limit).map((m) => m.path)).toEqual(expected.slice(0, limit));
  });

  // A word matched with a typo just before the next one leaves fewer characters between
  // them than where it occurs as typed: its bound must count from the typo's place.
  it.each([
    ["index ts", "indxts_index_qqqqqqqq_ts.md", ["xindex_qqq_ts.md", "xindex_q_ts.md", "index_qqqqqqqqqqq_ts.md"]],
    ["ts index", "ts_idnex_index_qqqqqqqq_ts.md", ["xts_q_index.md", "xts_qqq_index.md", "ts_qqqqqqqqqqqq_index.md"]],
    ["modal ts", "modxalts_modal_qqqqqqqqq_ts.md", ["xmodal_qqq_ts.md", "xmodal_qqqqqq_ts.md"]],
    // A middle word with a typo before the place it occurs as typed: the matcher takes the first.
    ["index table ts", "index_tabel_ts_table_ts.md", ["index_xxxxxxx_table_ts.md", "index_xxxxxxxx_table_ts.md"]],
  ])("ranks %j over a name with a typo just before the next word (%s) as ranking every match does", (query, typo, others) =>
    expectBestAsRankingEveryMatch(query, typo, others),
  );

  // The matcher's characters between words take no line break: where the words first
  // meet across one, it matches further on, and the name's bound must count from there.
  it.each([
    ["index t", "x_index\n_______t_index_t.md", ["y_index_qq_t.md", "y_index_qqq_t.md"]],
    ["index ts", "x_index\r______ts_index_ts.md", ["y_index_qq_ts.md"]],
    ["index t", "x_index\u2028_______t_index_t.md", ["y_index_qq_t.md"]],
  ])("ranks %j over a name whose words first meet across a line break (%j) as ranking every match does", (query, broken, others) =>
    expectBestAsRankingEveryMatch(query, broken, others),
  );

  // A word no name holds as typed is matched with a typo: an extra letter, which counts
  // against the match, where no other typo will do, and then it may end a character later.
  it.each([
    ["usrc", ["userConfig.ts", "ursc.ts", "usrcx.ts", "uxsrc.ts", "usrxc.ts", "Usercfg.ts", "a_userc.ts", "x_usrc.ts"]],
    ["parsr", ["parser.ts", "parxsr.ts", "pasrr.ts", "parsx.ts", "pxarsr.ts", "parsre.md", "Parsers.ts"]],
    ["usrc ts", ["user_c_ts.md", "usrc_ts.md", "userc-ts.md", "usxrc.ts", "usercts.md", "ursc.ts", "usrcts"]],
    ["modl ts", ["modal.ts", "modl.ts", "mdol_ts.md", "modalts.md", "modalxts.md", "a_modal_ts", "modl______ts.md"]],
  ])("ranks %j, which some names match only with a letter inserted, as ranking every match does, at every limit", (query, names) => {
    const tied = { paths: names.map((n) => `d/${n}`), bases: names };
    const ranker = new FileRanker(true);
    ranker.setIndex(tied);
    const recency = new Map([[`d/${names[1]}`, 0]]);
    for (let limit = 1; limit <= names.length; limit++) {
      expect(ranker.rank(query, [], limit), `${limit}`).toEqual(rankFileMatches(query, tied, new Map(), limit));
      expect(ranker.rank(query, [`d/${names[1]}`], limit), `${limit}, with a recent file`).toEqual(rankFileMatches(query, tied, recency, limit));
    }
    // Some match only with a letter inserted, some otherwise.
    const info = fuzzyMatcher.info(fuzzyMatcher.filter(names, query)!, names, query);
    expect(info.intraIns.some((n) => n > 0)).toBe(true);
    expect(info.intraIns.some((n) => n === 0)).toBe(true);
  });

  it("leaves queries of quoted terms or apostrophes to the plain way", () => {
    for (const query of ['"butt"', "don't"]) {
      const matched = matchFiles(query, index, null, packedIndex.filter);
      expect(rankPacked(matched, index, packedIndex.of(matched.source)!, new Map(), 50), query).toBeNull();
    }
  });
});

describe("FileRanker packing its index", () => {
  const words = ["button", "modal", "store", "config", "user", "parser", "helper", "index", "layout", "render", "cache", "panel"];
  const draw = drawer(29);
  const paths = Array.from({ length: 4000 }, (_, i) => {
    const second = words[draw(words.length)]!;
    return `pkg${i % 7}/src/${words[draw(words.length)]}${i % 5}/${words[draw(words.length)]}${second[0]!.toUpperCase()}${second.slice(1)}${i % 40}.${["ts", "tsx", "md"][draw(3)]}`;
  });
  const index = { paths, bases: paths.map((p) => p.slice(p.lastIndexOf("/") + 1)) };

  it("ranks keys typed and taken back as ranking each query alone does, before and after packing the paths", () => {
    const recents = [paths[17]!, paths[2500]!, paths[40]!];
    const recency = new Map(recents.map((p, i) => [p, i] as const));
    const sequence: string[] = [];
    for (const word of ["button1", "index ts", "usrcfg", "helpr", "pkg3 parser", "src/modal", "Modal", "cache31", "layuot"]) {
      for (let i = 1; i <= word.length; i++) sequence.push(word.slice(0, i));
      for (let i = word.length - 1; i >= 1; i--) sequence.push(word.slice(0, i));
    }
    // Two-letter keys typed as they come, cased or spaced.
    sequence.push("Bu", " mo ", "ZZ", "xq", "do", "dO");
    for (const [packPaths, quietBetweenKeys, pairs] of [[false, false, false], [true, false, false], [false, true, false], [true, true, true], [false, false, true]]) {
      const ranker = new FileRanker(true);
      ranker.setIndex(index);
      if (packPaths) {
        ranker.packPaths();
        // As the ranking worker does at its first quiet moment.
        ranker.warmUp();
      }
      // As the ranking worker does in the quiet moments after the index arrives.
      if (pairs) while (ranker.preparePairs());
      for (const query of sequence) {
        expect(ranker.rank(query, recents, 50), query).toEqual(rankFileMatches(query, index, recency, 50));
        // Every match of a short query as a row, where none may go missing.
        if (pairs && query.trim().length === 2) expect(ranker.rank(query, recents, 5000), query).toEqual(rankFileMatches(query, index, recency, 5000));
        // As the ranking worker does in the quiet moment after an answer.
        if (quietBetweenKeys) while (ranker.prepareOneMore());
      }
    }
  });

  // Queries of words as people type them: whole or cut short, with a typo or not, joined
  // by the separators names hold; some words only name folders, so no base name matches.
  function typedQueries(count: number, seed: number): string[] {
    const pick = drawer(seed);
    const vocabulary = [...words, "pkg3", "src", "ts", "md", "tsx", "1", "12", "x", "modl", "usr", "hlpr", "cfg", "idnex", "btn"];
    const separators = [" ", " ", ".", "/", "-", "_", "  "];
    return Array.from({ length: count }, () => {
      const parts = Array.from({ length: 1 + pick(3) }, () => {
        const word = vocabulary[pick(vocabulary.length)]!;
        const cut = word.slice(0, 1 + pick(word.length));
        // A swap of two neighbours now and then.
        const at = 1 + pick(Math.max(1, cut.length - 1));
        return pick(5) === 0 && at + 1 < cut.length ? cut.slice(0, at) + cut[at + 1] + cut[at] + cut.slice(at + 2) : cut;
      });
      return parts.map((part, i) => (i === 0 ? part : separators[pick(separators.length)]! + part)).join("");
    });
  }

  it("ranks a thousand drawn queries of several words as ranking each alone does", () => {
    const recents = [paths[17]!, paths[2500]!, paths[40]!, paths[3001]!];
    const recency = new Map(recents.map((p, i) => [p, i] as const));
    const ranker = new FileRanker(true);
    ranker.setIndex(index);
    ranker.packPaths();
    const sources = { base: 0, path: 0 };
    let words = 0;
    for (const query of typedQueries(1000, 31)) {
      const limit = query.length % 2 === 0 ? 50 : 7;
      const withRecents = query.length % 3 === 0 ? recents : [];
      const rows = ranker.rank(query, withRecents, limit);
      expect(rows, query).toEqual(rankFileMatches(query, index, withRecents === recents ? recency : new Map(), limit));
      if (rows.length > 0) sources[rows[0]!.rangeSource]++;
      if (rows.length > 0 && fuzzyMatcher.split(query).length > 1) words++;
    }
    // Both names and paths are ranked, and most of it for queries of more than one word.
    expect(sources.base).toBeGreaterThan(300);
    expect(sources.path).toBeGreaterThan(50);
    expect(words).toBeGreaterThan(300);
  });

  // The first key's rows come from its best matches ranked ahead, with the recent files
  // among them moved: the rows must be those of ranking every match, however many recent
  // files match, whatever their places, and at limits past what was ranked ahead.
  // Paths of a hive are each there once.
  const once = [...new Set(paths)];
  const unique = { paths: once, bases: once.map((p) => p.slice(p.lastIndexOf("/") + 1)) };
  const crowded = { paths: NAMES.map((name, i) => `${["a", "b", "c1"][i % 3]}${i}/${name}`), bases: NAMES };
  // The page holds the same index unpacked, takes the rows the worker ranked ahead and
  // answers a first key from them, the recent files among them matched in the page.
  it.each([
    ["words", "the worker", unique],
    ["crowded short names", "the worker", crowded],
    ["words", "the page", unique],
    ["crowded short names", "the page", crowded],
  ])("ranks every one-character query ranked ahead as ranking every match does, over %s, in %s", (_, side, over) => {
    const ranker = new FileRanker(true);
    ranker.setIndex(over);
    let steps = 0;
    while (ranker.rankAhead()) steps++;
    expect(steps).toBeGreaterThan(30);
    const page = new FileRanker();
    page.setIndex(over);
    expect(page.adoptAhead(over.paths, ranker.aheadRows()!)).toBe(true);
    const ranking = side === "the page" ? page : ranker;
    const pick = drawer(37);
    const drawn = (count: number) => Array.from({ length: count }, () => over.paths[pick(over.paths.length)]!);
    const recentLists = [[], drawn(3), drawn(50), [...drawn(30), "gone/buttonb.ts", over.paths[0]!, over.paths[0]!], over.paths.slice(0, 50)];
    const queries = [..."abcdemnpstuxz0123456789", "B", "A", "é", "'", " b", "b "];
    let rows = 0;
    let answeredAhead = 0;
    // Answered ahead, a query matches no name of the index but the recent files.
    const filter = vi.spyOn(fuzzyMatcher, "filter");
    for (const recents of recentLists) {
      const recency = new Map(recents.map((p, i) => [p, i] as const));
      for (const query of queries) {
        for (const limit of [50, 1, 7, 100, 200]) {
          const ahead = page.answersAhead(query, recents, limit);
          expect(ranker.answersAhead(query, recents, limit)).toBe(ahead);
          filter.mockClear();
          const ranked = ranking.rank(query, recents, limit);
          if (ahead) {
            answeredAhead++;
            for (const [, , within] of filter.mock.calls) expect(within?.length ?? Infinity).toBeLessThanOrEqual(recents.length);
          }
          expect(ranked, `${query} ${limit} ${recents.length}`).toEqual(rankFileMatches(query, over, recency, limit));
          rows += ranked.length;
        }
      }
    }
    filter.mockRestore();
    expect(rows).toBeGreaterThan(20000);
    // Every first key typed with up to 50 recent files at the dialog's 50 rows, and more.
    expect(answeredAhead).toBeGreaterThan(23 * 5 + 200);
  });

  it("takes no rows ranked ahead over another index, and ranks every match there", () => {
    const ranker = new FileRanker(true);
    ranker.setIndex(unique);
    while (ranker.rankAhead());
    const ahead = ranker.aheadRows()!;
    const paths2 = [...once.slice(1), "zz/bbbb.ts"];
    const index2 = { paths: paths2, bases: paths2.map((p) => p.slice(p.lastIndexOf("/") + 1)) };
    const page = new FileRanker();
    page.setIndex(index2);
    // Rows ranked over the paths before the change, or over an equal list not the index itself.
    expect(page.adoptAhead(unique.paths, ahead)).toBe(false);
    expect(page.adoptAhead([...paths2], ahead)).toBe(false);
    expect(page.answersAhead("b", [], 50)).toBe(false);
    expect(page.rank("b", [paths2[7]!], 50)).toEqual(rankFileMatches("b", index2, new Map([[paths2[7]!, 0]]), 50));
    // Taken over the same index, they are forgotten once it changes.
    page.setIndex(unique);
    expect(page.adoptAhead(unique.paths, ahead)).toBe(true);
    expect(page.answersAhead("b", [], 50)).toBe(true);
    page.setIndex(index2);
    expect(page.answersAhead("b", [], 50)).toBe(false);
  });

  it("ranks one-character queries ahead again after its index changes", () => {
    const ranker = new FileRanker(true);
    ranker.setIndex(unique);
    while (ranker.rankAhead());
    const paths2 = [...once.slice(100), "zz/bbbb.ts", "b.ts"];
    const index2 = { paths: paths2, bases: paths2.map((p) => p.slice(p.lastIndexOf("/") + 1)) };
    ranker.changeIndex(index2, Array.from({ length: 100 }, (_, i) => i));
    for (const round of ["before", "after"]) {
      if (round === "after") while (ranker.rankAhead());
      for (const query of ["b", "z", "m"]) expect(ranker.rank(query, [paths2[7]!], 50), `${query} ${round}`).toEqual(rankFileMatches(query, index2, new Map([[paths2[7]!, 0]]), 50));
    }
  });

  it("ranks every match where a path is in the index twice", () => {
    const twice = { paths: [...once.slice(0, 500), once[3]!], bases: [...unique.bases.slice(0, 500), unique.bases[3]!] };
    const ranker = new FileRanker(true);
    ranker.setIndex(twice);
    expect(ranker.rankAhead()).toBe(false);
    expect(ranker.rank("b", [once[3]!], 50)).toEqual(rankFileMatches("b", twice, new Map([[once[3]!, 0]]), 50));
  });

  it("ranks over an index changed since it was packed as over the new index alone", () => {
    const removed = [0, 3, 17, 500, 501, 2999, 3999];
    const gone = new Set(removed);
    const added = ["new/buttonModal1.ts", "new/ButtonModal1.ts", "pkg3/src/modal1/indexButton3.ts", "aaa/zzz.md"];
    const paths2 = [...paths.filter((_, i) => !gone.has(i)), ...added];
    const index2 = { paths: paths2, bases: paths2.map((p) => p.slice(p.lastIndexOf("/") + 1)) };
    for (const packPaths of [false, true]) {
      const ranker = new FileRanker(true);
      ranker.setIndex(index);
      if (packPaths) ranker.packPaths();
      ranker.rank("butto", [], 50);
      ranker.changeIndex(index2, removed);
      for (const query of ["b", "butto", "button", "buttonm", "index b", "zzz", "src/modal1", "pkg3 idx"]) {
        expect(ranker.rank(query, [], 20), query).toEqual(rankFileMatches(query, index2, new Map(), 20));
      }
    }
  });
});
