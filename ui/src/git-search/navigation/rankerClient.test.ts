// The page and the ranking worker over a real message channel: the index goes across
// whole once and then as changes, and queries typed faster than they are ranked replace
// each other while they wait.
import { afterEach, describe, expect, it, vi } from "vitest";
import { FileRanker } from "./fileRanker";
import { rankFileMatches, type RankInput } from "./fuzzyRanking";
import { indexChange, RANK_MEASURE, RankerClient, type RankerPort } from "./rankerClient";
import { RankerServer, serveRanking, type RankerEnd, type RankerMessage, type RankerRequest } from "./rankerProtocol";

const indexOf = (paths: string[]): RankInput => ({ paths, bases: paths.map((p) => p.slice(p.lastIndexOf("/") + 1)) });
const PATHS = Array.from({ length: 400 }, (_, i) => `pkg${i % 5}/${["button", "modal", "store", "index"][i % 4]}${i}.ts`);

const channels: MessageChannel[] = [];
afterEach(() => {
  for (const c of channels.splice(0)) {
    c.port1.close();
    c.port2.close();
  }
});

/** A client talking to the worker's own serving code on the other end of a channel, and what it sent. */
function connected() {
  const channel = new MessageChannel();
  channels.push(channel);
  const sent: RankerRequest[] = [];
  const end: RankerEnd = { postMessage: (message) => channel.port2.postMessage(message), onmessage: null };
  serveRanking(end);
  channel.port2.onmessage = (event: MessageEvent<RankerRequest>) => {
    sent.push(event.data);
    end.onmessage?.(event);
  };
  const port = channel.port1 as unknown as RankerPort;
  return { client: new RankerClient(port), sent, port };
}

describe("indexChange", () => {
  it.each([
    [["a", "b", "c"], ["a", "b", "c", "d"], { removed: [], appendedFrom: 3 }],
    [["a", "b", "c"], ["a", "c"], { removed: [1], appendedFrom: 2 }],
    [["a", "b", "c"], ["b", "c", "e", "f"], { removed: [0], appendedFrom: 2 }],
    [["a", "b", "c"], ["a", "b", "c"], { removed: [], appendedFrom: 3 }],
  ])("%j to %j", (before, after, change) => {
    expect(indexChange(before, after)).toEqual(change);
  });

  it("gives up when most of the index changed", () => {
    expect(indexChange(PATHS, PATHS.slice(0, 100))).toBeNull();
    expect(indexChange(PATHS, [...PATHS].reverse())).toBeNull();
  });
});

describe("RankerClient", () => {
  it("ranks over the channel as ranking in the page does, sending the index whole once and then its changes", async () => {
    performance.clearMeasures(RANK_MEASURE);
    const { client, sent } = connected();
    const recents = [PATHS[7]!, PATHS[300]!];
    const recency = new Map(recents.map((p, i) => [p, i]));
    let index = indexOf(PATHS);
    for (const query of ["b", "butt", "button", "index 3", "pkg2 store", "zzz"]) {
      expect(await client.rank(index, query, recents, 20)).toEqual(rankFileMatches(query, index, recency, 20));
    }
    // Each answer is timed from its sending.
    expect(performance.getEntriesByName(RANK_MEASURE)).toHaveLength(6);
    // A file made and one deleted, as the folder's change events give them.
    index = indexOf([...PATHS.slice(0, 4), ...PATHS.slice(5), "new/buttonbar.ts"]);
    const rows = await client.rank(index, "buttonbar", recents, 20);
    expect(rows?.map((m) => m.path)).toEqual(["new/buttonbar.ts"]);
    expect((await client.rank(index, PATHS[4]!.slice(5), [], 400))?.map((m) => m.path)).not.toContain(PATHS[4]);
    const indexSent = sent.flatMap((r) => (r.kind === "rank" ? [] : [{ kind: r.kind, paths: r.paths.length }]));
    expect(indexSent).toEqual([
      { kind: "index", paths: 400 },
      { kind: "change", paths: 1 },
    ]);
    // Another hive's index goes whole.
    const other = indexOf(["x/other.ts"]);
    expect((await client.rank(other, "other", [], 5))?.map((m) => m.path)).toEqual(["x/other.ts"]);
    expect(sent.at(-2)).toMatchObject({ kind: "index", paths: ["x/other.ts"] });
  });

  it("ranks the newest query waiting, answering the ones it replaced with null", async () => {
    const { client, sent } = connected();
    const index = indexOf(PATHS);
    const first = client.rank(index, "butto", [], 5);
    const replaced = client.rank(index, "button", [], 5);
    const newest = client.rank(index, "button1", [], 5);
    expect(await replaced).toBeNull();
    expect((await first)?.length).toBe(5);
    expect(await newest).toEqual(rankFileMatches("button1", index, new Map(), 5));
    expect(sent.filter((r) => r.kind === "rank").map((r) => (r.kind === "rank" ? r.query : ""))).toEqual(["butto", "button1"]);
  });

  it("hands the page the rows ranked ahead over the index last sent, dropping those of an index changed meanwhile", async () => {
    const { client, port } = connected();
    let arrivals = 0;
    client.onAhead(() => arrivals++);
    const first = indexOf(PATHS);
    const changed = indexOf([...PATHS.slice(3), "new/bmodal.ts"]);
    // The rows a worker ranked ahead over the first index, arriving once the change has gone.
    const server = new RankerServer();
    server.handle({ kind: "index", version: 0, paths: first.paths as string[], bases: first.bases as string[] });
    while (server.idle());
    const late = server.takeAhead()!;
    expect(late.version).toBe(0);
    client.syncIndex(first);
    client.syncIndex(changed);
    port.onmessage?.({ data: late } as MessageEvent<RankerMessage>);
    expect(arrivals).toBe(0);
    expect(client.ahead(changed.paths)).toBeNull();
    await vi.waitFor(() => expect(client.ahead(changed.paths)).not.toBeNull());
    expect(arrivals).toBe(1);
    expect(client.ahead(first.paths)).toBeNull();
    const recents = [changed.paths[7]!, "new/bmodal.ts"];
    const recency = new Map(recents.map((p, i) => [p, i]));
    const page = new FileRanker();
    page.setIndex(changed);
    expect(page.adoptAhead(changed.paths, client.ahead(changed.paths)!)).toBe(true);
    for (const query of ["b", "m", "3", "x"]) {
      expect(page.answersAhead(query, recents, 20), query).toBe(true);
      expect(page.rank(query, recents, 20), query).toEqual(rankFileMatches(query, changed, recency, 20));
    }
    // A query goes to the worker as before, and the next change's rows follow.
    expect(await client.rank(changed, "modal", recents, 5)).toEqual(rankFileMatches("modal", changed, recency, 5));
    const again = indexOf([...changed.paths, "new/zmodal.ts"]);
    client.syncIndex(again);
    expect(client.ahead(again.paths)).toBeNull();
    await vi.waitFor(() => expect(client.ahead(again.paths)).not.toBeNull());
    expect(arrivals).toBe(2);
  });

  it("fails every query, waiting or to come, once the worker fails", async () => {
    const { client, port } = connected();
    const index = indexOf(PATHS);
    const waiting = client.rank(index, "modal", [], 5);
    port.onerror?.(new ErrorEvent("error"));
    await expect(waiting).rejects.toThrow("the ranking worker failed");
    await expect(client.rank(index, "modal", [], 5)).rejects.toThrow("the ranking worker failed");
  });
});
