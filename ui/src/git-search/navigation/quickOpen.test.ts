// Quick open without its dialog: the ranking, the three input modes, the paths, the
// stores, and the index as the folder listing and its change events build it.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { OutlineItem } from "../../contracts/codeNav";
import { installFakeHost } from "../../testing/fakeHost";
import { fuzzyMatcher, rankFileMatches, type FileMatch } from "./fuzzyRanking";
import { hiveRelativePath, toAbsoluteHivePath } from "./hivePaths";
import { buildQuickOpenIndex, createIndexUpdater } from "./quickOpenIndexing";
import { fileRowsOf, parseQuickOpenQuery, quickOpenFileResults, quickOpenLineResults, quickOpenSymbolResults, reuseRows } from "./quickOpenRows";
import { emptyIndex, useQuickOpenIndexStore, useRecentFilesStore, type QuickOpenIndex } from "./quickOpenStores";

const PATHS = [
  "src/main.ts", "src/domain.ts", "docs/maintenance.md", "src/app/Main.tsx", "lib/remain.ts", "README.md",
  "src/utils/strings.ts", "test/main.test.ts",
];
const indexOf = (paths: string[]): QuickOpenIndex => ({
  paths, bases: paths.map((p) => p.slice(p.lastIndexOf("/") + 1)), ready: true, progress: { done: paths.length, total: paths.length }, root: "/h",
});
const INDEX = indexOf(PATHS);

/** The ranked paths, those of one score together (sorted, as the matcher orders ties its own way). */
function scoreGroups(matches: FileMatch[]): string[][] {
  const groups: { score: number; paths: string[] }[] = [];
  for (const m of matches) {
    const last = groups.at(-1);
    if (last && last.score === m.score) last.paths.push(m.path);
    else groups.push({ score: m.score, paths: [m.path] });
  }
  return groups.map((g) => g.paths.sort());
}

describe("rankFileMatches", () => {
  it.each([
    // A match at the start of the base name beats one inside it.
    ["main", [], [["docs/maintenance.md", "src/app/Main.tsx", "src/main.ts", "test/main.test.ts"], ["lib/remain.ts", "src/domain.ts"]]],
    // The newest recent file gains 100, the next 50.
    ["main", ["lib/remain.ts", "docs/maintenance.md"], [["lib/remain.ts"], ["docs/maintenance.md"], ["src/app/Main.tsx", "src/main.ts", "test/main.test.ts"], ["src/domain.ts"]]],
    // Characters between the terms count against a match.
    ["main ts", [], [["src/app/Main.tsx", "src/main.ts"], ["lib/remain.ts", "src/domain.ts", "test/main.test.ts"]]],
    ["st", [], [["src/utils/strings.ts"], ["test/main.test.ts"]]],
    // One swapped pair of characters inside a term is forgiven.
    ["mian", [], [["docs/maintenance.md", "src/app/Main.tsx", "src/main.ts", "test/main.test.ts"], ["lib/remain.ts", "src/domain.ts"]]],
    // No base name matches: the whole paths are searched, from two characters on.
    ["utils", [], [["src/utils/strings.ts"]]],
    ["pp", [], [["src/app/Main.tsx"]]],
    ["p", [], []],
    ["  ", [], []],
  ])("%j with recents %j ranks %j", (query, recents, groups) => {
    const recency = new Map(recents.map((p, i) => [p, i]));
    expect(scoreGroups(rankFileMatches(query, INDEX, recency, 50))).toEqual(groups);
  });

  it("scores by the matched characters, the start, the recency and the source", () => {
    const byPath = (q: string, recency = new Map<string, number>()) => new Map(rankFileMatches(q, INDEX, recency, 50).map((m) => [m.path, m]));
    expect(byPath("main").get("src/main.ts")).toMatchObject({ score: 4 + 5, rangeSource: "base", ranges: [0, 4] });
    expect(byPath("main").get("src/domain.ts")).toMatchObject({ score: 4, ranges: [2, 6] });
    expect(byPath("main", new Map([["src/domain.ts", 3]])).get("src/domain.ts")?.score).toBe(4 + 100 / 4);
    // Five characters, a term at a word boundary, and the penalty of the path source.
    expect(byPath("utils").get("src/utils/strings.ts")).toMatchObject({ score: 5 + 3 - 25, rangeSource: "path", ranges: [4, 9] });
    expect(byPath("pp").get("src/app/Main.tsx")).toMatchObject({ score: 2 - 25, rangeSource: "path" });
  });

  it("cuts to the limit after ranking, and finds nothing in an empty index", () => {
    const recency = new Map([["lib/remain.ts", 0]]);
    expect(rankFileMatches("main", INDEX, recency, 2).map((m) => m.path)[0]).toBe("lib/remain.ts");
    expect(rankFileMatches("main", INDEX, recency, 2)).toHaveLength(2);
    expect(rankFileMatches("main", indexOf([]), recency, 50)).toEqual([]);
  });
});

// A hive of generated names (the same each run), where short queries match thousands of
// files with many equal scores.
function generatedIndex(count: number): QuickOpenIndex {
  const words = ["button", "modal", "store", "config", "user", "parser", "helper", "index", "layout", "render", "cache", "panel"];
  const exts = ["ts", "tsx", "css", "md"];
  let seed = 11;
  const next = (n: number) => Math.floor(((seed = (seed * 48271) % 2147483647) / 2147483647) * n);
  const paths: string[] = [];
  for (let i = 0; i < count; i++) {
    const second = words[next(words.length)]!;
    paths.push(`pkg${i % 7}/src/${words[next(words.length)]}${i % 5}/${words[next(words.length)]}${second[0]!.toUpperCase()}${second.slice(1)}${i % 40}.${exts[next(exts.length)]}`);
  }
  return indexOf(paths);
}

/** The ranking done the plain way: every match scored, all of them put in order, then cut. */
function rankedInFull(query: string, index: QuickOpenIndex, recency: ReadonlyMap<string, number>, limit: number): FileMatch[] {
  const needle = query.trim();
  let source: "base" | "path" = "base";
  let haystack = index.bases;
  let idxs = fuzzyMatcher.filter(haystack, needle);
  if ((!idxs || idxs.length === 0) && needle.length >= 2) {
    source = "path";
    haystack = index.paths;
    idxs = fuzzyMatcher.filter(haystack, needle);
  }
  if (!idxs || idxs.length === 0) return [];
  const info = fuzzyMatcher.info(idxs, haystack, needle);
  return fuzzyMatcher
    .sort(info, haystack, needle)
    .map((i) => {
      const path = index.paths[info.idx[i]!]!;
      const rank = recency.get(path);
      let score = info.chars[i]! - info.intraIns[i]! - info.interIns[i]! + (rank === undefined ? 0 : 100 / (1 + rank));
      if (source === "base" && info.start[i] === 0) score += 5;
      if (source === "path") score += (info.interLft2[i]! > 0 ? 3 : 0) - 25;
      return { path, ranges: info.ranges[i]!, rangeSource: source, score };
    })
    .sort((a, b) => b.score - a.score)
    .slice(0, limit);
}

describe("rankFileMatches over thousands of files", () => {
  const big = generatedIndex(4000);
  const recents = [big.paths[17]!, big.paths[2500]!, big.paths[3999]!, big.paths[40]!];
  const recency = new Map(recents.map((p, i) => [p, i]));
  it.each([
    // One or two characters match most files, with long runs of equal scores at the cut.
    ["b", 50], ["b", 1], ["b", 7], ["st", 50], ["e", 3999], ["e", 5000],
    // Typos, several terms, digits, and a path-only match.
    ["buton", 50], ["helpr", 50], ["modl ts", 50], ["index 1", 20], ["cache3", 50], ["pkg3 src", 50], ["zzzq", 50],
  ] as const)("%j with limit %i gives what ranking every match gives", (query, limit) => {
    for (const recencyOf of [new Map<string, number>(), recency]) {
      const expected = rankedInFull(query, big, recencyOf, limit);
      expect(rankFileMatches(query, big, recencyOf, limit)).toEqual(expected);
      if (query !== "zzzq") expect(expected.length).toBeGreaterThan(0);
    }
  });
});

describe("reuseRows", () => {
  const match = (path: string, ranges: number[], score = 9, rangeSource: "base" | "path" = "base"): FileMatch => ({ path, ranges, rangeSource, score });
  const before = fileRowsOf([match("a/main.ts", [0, 4]), match("b/main.ts", [0, 4]), match("c/domain.ts", [2, 6], 4)]);
  it.each([
    // The same file, highlights and score: the row on screen.
    [match("a/main.ts", [0, 4]), true],
    [match("c/domain.ts", [2, 6], 4), true],
    // Anything else drawn anew.
    [match("a/main.ts", [0, 3]), false],
    [match("a/main.ts", [0, 4, 5, 6]), false],
    [match("a/main.ts", [0, 4], 10), false],
    [match("a/main.ts", [0, 4], 9, "path"), false],
    [match("d/main.ts", [0, 4]), false],
  ] as const)("keeps the row on screen for %j: %s", (m, kept) => {
    const [row] = reuseRows(fileRowsOf([m]), before);
    expect(row).toEqual(fileRowsOf([m])[0]);
    expect(before.includes(row!)).toBe(kept);
  });
});

describe("the input's modes", () => {
  it.each([
    ["  @ Foo ", "symbols", "Foo "],
    ["@", "symbols", ""],
    [" : 42:10 ", "lines", "42:10"],
    ["  src/ma", "files", "src/ma"],
    ["a@b", "files", "a@b"],
  ])("%j is %s with %j", (raw, mode, inner) => {
    expect(parseQuickOpenQuery(raw)).toMatchObject({ mode, inner });
  });

  it.each([
    ["42:10", "/h/a.ts", [{ id: "line::42::10", line: 42, column: 10, label: "Go to line 42:10 in /h/a.ts" }]],
    ["42", null, [{ line: 42, column: 1, label: "Go to line 42 in current file" }]],
    ["42:0", "/h/a.ts", [{ line: 42, column: 1, label: "Go to line 42 in /h/a.ts" }]],
    ["42:x", "/h/a.ts", [{ line: 42, column: 1 }]],
    ["abc", "/h/a.ts", []],
    ["0", "/h/a.ts", []],
    ["-3", "/h/a.ts", []],
    ["", "/h/a.ts", []],
  ])("a line target %j in %s gives %j", (inner, file, rows) => {
    const result = quickOpenLineResults(parseQuickOpenQuery(`: ${inner}`).inner, file);
    expect(result).toHaveLength(rows.length);
    rows.forEach((row, i) => expect(result[i]).toMatchObject(row));
  });

  const item = (name: string, line: number): OutlineItem => ({ kind: "function", name, line, column: 1, end_line: line + 1 });
  it.each([
    ["foo", [item("fooBar", 1), item("other", 5), item("MyFOO", 9)], ["fooBar", "MyFOO"]],
    ["", [item("a", 1), item("b", 2)], ["a", "b"]],
    ["zz", [item("a", 1)], []],
  ])("symbols matching %j", (inner, items, names) => {
    const rows = quickOpenSymbolResults(inner, "/h/a.ts", items);
    expect(rows.map((r) => (r.kind === "symbol" ? r.name : r.kind))).toEqual(names);
    if (names[0] === "fooBar") expect(rows[0]).toMatchObject({ id: "symbol::1::1::fooBar", symbolKind: "function", line: 1 });
  });

  it("tells when there is no file or no outline to list symbols of", () => {
    expect(quickOpenSymbolResults("", null, [item("a", 1)])).toEqual([{ kind: "info", id: "info::Focus an editor pane to search symbols", message: "Focus an editor pane to search symbols" }]);
    expect(quickOpenSymbolResults("", "/h/a.ts", null)).toMatchObject([{ kind: "info", message: "No symbols in the current file" }]);
    expect(quickOpenSymbolResults("", "/h/a.ts", [])).toMatchObject([{ kind: "info", message: "No symbols in the current file" }]);
    expect(quickOpenSymbolResults("", "/h/a.ts", Array.from({ length: 80 }, (_, i) => item(`s${i}`, i + 1)))).toHaveLength(50);
  });

  it("lists the recent files still in the index for an empty query, and ranked matches otherwise", () => {
    const rows = quickOpenFileResults(" ", INDEX, ["README.md", "gone.ts", "src/app/Main.tsx"]);
    expect(rows).toEqual([
      { kind: "file", id: "recent::README.md", path: "README.md", base: "README.md", dir: "", ranges: [], rangeSource: "base", score: 0 },
      { kind: "file", id: "recent::src/app/Main.tsx", path: "src/app/Main.tsx", base: "Main.tsx", dir: "src/app", ranges: [], rangeSource: "base", score: 0 },
    ]);
    expect(quickOpenFileResults("read", INDEX, [])).toMatchObject([{ id: "match::README.md", base: "README.md", ranges: [0, 4] }]);
    expect(quickOpenFileResults("main", undefined, [])).toEqual([]);
  });
});

describe("hive paths", () => {
  it.each([
    ["/h", "/h/src/a.ts", "src/a.ts"],
    ["/h/", "/h/src/a.ts", "src/a.ts"],
    ["C:\\w\\h", "C:\\w\\h\\src\\a.ts", "src/a.ts"],
    ["/h", "/h", ""],
    ["/h", "/hive/a.ts", null],
    ["/h", "/other/a.ts", null],
  ])("in %s, %s is %j", (root, path, relative) => {
    expect(hiveRelativePath(root, path)).toBe(relative);
  });

  it.each([
    ["/h", "src/a.ts", "/h/src/a.ts"],
    ["/h/", "src/a.ts", "/h/src/a.ts"],
    ["C:\\w\\h", "src/a.ts", "C:\\w\\h\\src\\a.ts"],
    ["/h", "/abs/a.ts", "/abs/a.ts"],
    ["/h", "D:/x.ts", "D:/x.ts"],
    [null, "src/a.ts", null],
  ])("under %s, %s is %j", (root, path, absolute) => {
    expect(toAbsoluteHivePath(root, path)).toBe(absolute);
  });
});

describe("recent files", () => {
  beforeEach(() => useRecentFilesStore.setState({ byHive: {}, hydrated: new Set() }));

  it("keeps the 50 newest, newest first, and marks the hive loaded", () => {
    const store = useRecentFilesStore.getState();
    store.hydrate("h", Array.from({ length: 60 }, (_, i) => ({ file_path: `f${i}`, opened_at: i })));
    expect(useRecentFilesStore.getState().byHive.h).toEqual(Array.from({ length: 50 }, (_, i) => `f${59 - i}`));
    store.bump("h", "f20");
    store.bump("h", "new");
    const list = useRecentFilesStore.getState().byHive.h!;
    expect(list.slice(0, 3)).toEqual(["new", "f20", "f59"]);
    expect(list).toHaveLength(50);
    expect(list.filter((p) => p === "f20")).toHaveLength(1);
    store.forget("h", "f20");
    expect(useRecentFilesStore.getState().byHive.h).not.toContain("f20");
    expect([...useRecentFilesStore.getState().hydrated]).toEqual(["h"]);
  });
});

describe("the index", () => {
  let host: ReturnType<typeof installFakeHost>;
  beforeEach(() => {
    useQuickOpenIndexStore.setState({ byHive: {} });
    useRecentFilesStore.setState({ byHive: {}, hydrated: new Set() });
    host = installFakeHost({ recent_files_forget: () => null });
  });
  afterEach(() => {
    vi.useRealTimers();
    delete window.__QUELLORN__;
  });

  const entry = (path: string, kind = "file") => ({ name: path.slice(path.lastIndexOf("/") + 1), path, kind, size: 1, mtime: 1 });

  it("holds the files below the root, relative, publishing its progress every 500", async () => {
    const files = Array.from({ length: 1200 }, (_, i) => entry(`/h/d${i % 7}/f${i}.ts`));
    host.handlers.fs_read_dir_recursive = () => [entry("/h/d0", "dir"), entry("/elsewhere/x.ts"), ...files];
    const progress: unknown[] = [];
    const off = useQuickOpenIndexStore.subscribe((s) => s.byHive.h && !s.byHive.h.ready && progress.push(s.byHive.h.progress));
    await buildQuickOpenIndex("h", "/h");
    off();
    const index = useQuickOpenIndexStore.getState().byHive.h!;
    expect(index).toMatchObject({ ready: true, root: "/h", progress: { done: 1200, total: 1200 } });
    expect(index.paths[0]).toBe("d0/f0.ts");
    expect(index.bases[1199]).toBe("f1199.ts");
    expect(progress).toEqual([{ done: 0, total: 0 }, { done: 500, total: 1202 }, { done: 1000, total: 1202 }]);
    expect(host.callsOf("fs_read_dir_recursive")).toEqual([{ root: "/h", ignoreGitignore: false }]);
  });

  it("is empty but ready when the listing fails", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    host.handlers.fs_read_dir_recursive = () => {
      throw { code: "no_hive_root" };
    };
    await buildQuickOpenIndex("h", "/h");
    expect(useQuickOpenIndexStore.getState().byHive.h).toEqual({ ...emptyIndex("/h"), ready: true });
    expect(log).toHaveBeenCalledWith("[quick-open] index build failed", "h", { code: "no_hive_root" });
    log.mockRestore();
  });

  it("applies change events together after half a second of quiet, forgetting removed recent files", async () => {
    vi.useFakeTimers();
    useQuickOpenIndexStore.getState().setIndex("h", indexOf(["a.ts", "b.ts"]));
    useRecentFilesStore.getState().setOrder("h", ["b.ts", "a.ts"]);
    const updater = createIndexUpdater("h", "/h");
    updater.push({ handle: "quick-open:h", path: "/h/b.ts", kind: "remove" });
    vi.advanceTimersByTime(400);
    updater.push({ handle: "quick-open:h", path: "/h/c/d.ts", kind: "create" });
    updater.push({ handle: "quick-open:h", path: "/h/a.ts", kind: "modify" });
    updater.push({ handle: "quick-open:h", path: "/h/a.ts", kind: "create" });
    updater.push({ handle: "quick-open:h", path: "/else/e.ts", kind: "create" });
    vi.advanceTimersByTime(499);
    expect(useQuickOpenIndexStore.getState().byHive.h!.paths).toEqual(["a.ts", "b.ts"]);
    vi.advanceTimersByTime(1);
    const index = useQuickOpenIndexStore.getState().byHive.h!;
    expect(index.paths).toEqual(["a.ts", "c/d.ts"]);
    expect(index.bases).toEqual(["a.ts", "d.ts"]);
    expect(useRecentFilesStore.getState().byHive.h).toEqual(["a.ts"]);
    expect(host.callsOf("recent_files_forget")).toEqual([{ hiveId: "h", filePath: "b.ts" }]);
  });

  it("holds changes back while the first listing runs, and drops them when disposed", () => {
    vi.useFakeTimers();
    useQuickOpenIndexStore.getState().setIndex("h", emptyIndex("/h"));
    const updater = createIndexUpdater("h", "/h");
    updater.push({ handle: "quick-open:h", path: "/h/new.ts", kind: "create" });
    vi.advanceTimersByTime(600);
    useQuickOpenIndexStore.getState().setIndex("h", indexOf(["old.ts"]));
    vi.advanceTimersByTime(500);
    expect(useQuickOpenIndexStore.getState().byHive.h!.paths).toEqual(["old.ts", "new.ts"]);
    updater.push({ handle: "quick-open:h", path: "/h/old.ts", kind: "remove" });
    updater.dispose();
    vi.advanceTimersByTime(1000);
    expect(useQuickOpenIndexStore.getState().byHive.h!.paths).toEqual(["old.ts", "new.ts"]);
  });
});
