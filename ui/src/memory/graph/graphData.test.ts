import { describe, expect, it } from "vitest";
import type { MemoryClient } from "../memoryApi";
import { buildGraphData, graphEdges, type GraphNode } from "./graphData";
import { computeHubHash, fnv1a } from "./hubHash";

const node = (id: string, tags: string[] = []): GraphNode => ({ id, name: id, type: "project", tags });
const link = (target_id: string | null) => ({ target_id, target_slug: target_id ?? "gone", position_start: 0, position_end: 1 });

describe("graph edges", () => {
  it("gives a wikilink edge per ordered pair and one tag edge per pair, whatever they share", () => {
    const nodes = [node("b", ["x", "y", "z"]), node("a", ["x", "y", "z"]), node("c")];
    const documents = [
      { links_out: [link("a"), link("a"), link("elsewhere"), link(null)] },
      { links_out: [link("b")] },
      null,
    ];
    expect(graphEdges(nodes, documents)).toEqual([
      { source: "b", target: "a", type: "wikilink" },
      { source: "a", target: "b", type: "wikilink" },
      { source: "a", target: "b", type: "tag" },
    ]);
  });

  it("joins every pair of a tag's memories", () => {
    const edges = graphEdges([node("c", ["t"]), node("a", ["t"]), node("b", ["t"])], [null, null, null]);
    expect(edges.map((e) => `${e.source}-${e.target}`)).toEqual(["a-c", "b-c", "a-b"]);
  });
});

describe("building the graph", () => {
  const summaries = Array.from({ length: 40 }, (_, i) => ({
    id: `m-${i}`, name: `n-${i}`, type: "user" as const, description: "", updated_at: "", tags: [],
  }));

  it("reads documents in batches and counts a failed read as no document", async () => {
    let inFlight = 0;
    let most = 0;
    const client = {
      list: async () => ({ items: summaries, total: 40 }),
      read: async ({ name_or_id }: { name_or_id: string }) => {
        inFlight += 1;
        most = Math.max(most, inFlight);
        await Promise.resolve();
        inFlight -= 1;
        if (name_or_id === "m-1") throw new Error("gone");
        return { links_out: [link(name_or_id === "m-0" ? "m-39" : "m-1")] };
      },
    } as unknown as MemoryClient;
    const data = await buildGraphData(client, () => true);
    expect(data?.nodes).toHaveLength(40);
    expect(most).toBe(32);
    expect(data?.edges.filter((e) => e.source === "m-0" || e.source === "m-1")).toEqual([{ source: "m-0", target: "m-39", type: "wikilink" }]);
  });

  it("gives up when a newer build started", async () => {
    let wanted = true;
    const client = {
      list: async () => ({ items: summaries, total: 40 }),
      read: async () => {
        wanted = false;
        return { links_out: [] };
      },
    } as unknown as MemoryClient;
    expect(await buildGraphData(client, () => wanted)).toBeNull();
  });
});

describe("the layout cache key", () => {
  it("is the SHA-256 of the folder path, the same on every run", async () => {
    const hash = await computeHubHash("/home/ada/bees");
    expect(hash).toMatch(/^[0-9a-f]{64}$/);
    expect(await computeHubHash("/home/ada/bees")).toBe(hash);
    expect(await computeHubHash("/home/ada/bees2")).not.toBe(hash);
    // The published SHA-256 test vector.
    expect(await computeHubHash("abc")).toBe("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  });

  it("is an FNV-1a hash marked fnv- without a digest function", async () => {
    // The published FNV-1a test vectors for 32 bits.
    expect([fnv1a(""), fnv1a("a"), fnv1a("foobar")]).toEqual(["811c9dc5", "e40c292c", "bf9cf968"]);
    expect(await computeHubHash("a", null)).toBe("fnv-e40c292c");
  });
});
