// The ranking worker's serving code driven message by message, its quiet moments run by
// hand: what it readies between keys must leave every key's rows those of ranking every
// match, and spare the next key most of the index.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { rankFileMatches, type FileMatch } from "./fuzzyRanking";
import { RankerServer, serveRanking, type RankerEnd, type RankerMessage, type RankerRequest } from "./rankerProtocol";

const WORDS = ["button", "buffer", "table", "modal", "store", "index", "parser", "helper", "about", "number", "cache", "theme", "user", "bus"];
/** Seeded, so each run draws the same. */
function drawIndex(count: number) {
  let seed = 11;
  const next = (n: number) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const paths: string[] = [];
  for (let i = 0; i < count; i++) {
    const second = WORDS[next(WORDS.length)]!;
    paths.push(`pkg${i % 7}/${WORDS[next(WORDS.length)]}${second[0]!.toUpperCase()}${second.slice(1)}${i}.ts`);
  }
  // Names only a typo lets match, each by a typo the key before it did not forgive.
  paths.push("odd/btuton.ts", "odd/buxtton.ts", "odd/bttoa.ts", "odd/userbin.ts");
  return { paths, bases: paths.map((p) => p.slice(p.lastIndexOf("/") + 1)) };
}

const INDEX = drawIndex(3000);
// The names only a typo lets match are recent files, so that they reach the rows.
const RECENTS = ["odd/bttoa.ts", INDEX.paths[5]!, "odd/buxtton.ts", "odd/btuton.ts", "odd/userbin.ts"];
const RECENCY = new Map(RECENTS.map((p, i) => [p, i]));
const LIMIT = 50;

/** Keys typed in turn, each with a file among its rows that the key before it does not match. */
const SEQUENCES: [string, string | null][][] = [
  [
    ["b", null],
    ["bu", null],
    ["but", "odd/btuton.ts"],
    ["butt", "odd/buxtton.ts"],
    ["butto", "odd/bttoa.ts"],
    ["button", null],
  ],
  // After a key no file matches.
  [
    ["us", null],
    ["usr", null],
    ["usrb", "odd/userbin.ts"],
  ],
];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout"] });
});
afterEach(() => {
  vi.useRealTimers();
});

/**
 * A worker serving at a fake end: each message handled at once, its replies kept, its
 * quiet moments the timers run (those after the index unless `hurried`).
 */
function worker(hurried = false) {
  const replies: RankerMessage[] = [];
  const end: RankerEnd = { postMessage: (message) => replies.push(message), onmessage: null };
  const server = new RankerServer();
  serveRanking(end, server);
  const send = (request: RankerRequest) => end.onmessage!({ data: request } as MessageEvent<RankerRequest>);
  send({ kind: "index", version: 0, paths: INDEX.paths, bases: INDEX.bases });
  if (!hurried) {
    vi.runAllTimers();
    expect(replies.at(-1)?.kind).toBe("ahead");
  }
  let id = 0;
  const rank = (query: string, limit = LIMIT): FileMatch[] => {
    send({ kind: "rank", id: ++id, version: 0, query, recents: RECENTS, limit });
    const reply = replies.at(-1)!;
    expect(reply).toMatchObject({ kind: "rank", id });
    return reply.kind === "rank" ? reply.matches : [];
  };
  return { server, rank };
}

describe("serveRanking between keys", () => {
  it.each(SEQUENCES.map((keys) => [keys.map(([k]) => k).join(" "), keys] as const))(
    "readies, in the quiet moment after an answer, the names the next key can match, and the next key looks among those alone (%s)",
    (_, keys) => {
      const expected = keys.map(([query, onlyNow]) => {
        const rows = rankFileMatches(query, INDEX, RECENCY, LIMIT);
        if (onlyNow !== null) expect(rows.map((m) => m.path), query).toContain(onlyNow);
        return rows;
      });
      // Keys typed faster than the quiet moments come: each matched over every name the
      // key before allows.
      const hurried = worker();
      keys.forEach(([query, onlyNow], k) => {
        expect(hurried.rank(query), query).toEqual(expected[k]);
        if (onlyNow !== null) expect(hurried.server.lastLooked, query).toBe(INDEX.paths.length);
      });
      const quiet = worker();
      keys.forEach(([query, onlyNow], k) => {
        expect(quiet.rank(query), query).toEqual(expected[k]);
        if (onlyNow !== null) expect(quiet.server.lastLooked, query).toBeLessThan(INDEX.paths.length / 2);
        vi.runAllTimers();
      });
    },
  );

  it("answers a two-letter key, once the quiet moments after the index have passed, matching no name", () => {
    // Settled first: the timers run for every worker.
    const settled = worker();
    const early = worker(true);
    // Every match is a row: none may be missing.
    const all = INDEX.paths.length;
    for (const query of ["bu", "Ab", "er", "xq", "ue"]) {
      const expected = rankFileMatches(query, INDEX, RECENCY, all);
      expect(early.rank(query, all), query).toEqual(expected);
      expect(early.server.lastLooked, query).toBeGreaterThanOrEqual(INDEX.paths.length);
      expect(settled.rank(query, all), query).toEqual(expected);
      expect(settled.server.lastLooked, query).toBe(expected.length === 0 ? INDEX.paths.length * 2 : 0);
    }
  });
});
