import { beforeEach, describe, expect, it } from "vitest";
import type { MemorySummary } from "../contracts/memory";
import type { MemoryClient } from "./memoryApi";
import { createListLoader, mergeTagLists, sortSummaries } from "./memoryList";
import { useMemoryStore } from "./memoryStore";

const memory = (id: string, updated = "2026-01-01T00:00:00Z", tags: string[] = []): MemorySummary => ({
  id,
  name: id,
  type: "project",
  description: "",
  updated_at: updated,
  tags,
});

describe("merging the lists of several tags", () => {
  const a = memory("a");
  const b = memory("b");
  const c = memory("c");
  it.each([
    ["one list as it is", [[b, a]], "all", ["b", "a"]],
    ["any: the union, each once, in order of first appearance", [[b, a], [c, a]], "any", ["b", "a", "c"]],
    ["all: only what every list holds", [[b, a], [c, a]], "all", ["a"]],
    ["all with nothing in common", [[a], [b]], "all", []],
  ] as const)("%s", (_, lists, match, ids) => {
    expect(mergeTagLists(lists.map((l) => [...l]), match).map((m) => m.id)).toEqual(ids);
  });
});

describe("sorting in the page", () => {
  const items = [memory("beta", "2026-01-02"), memory("alpha", "2026-01-03"), memory("gamma", "2026-01-01")];
  it.each([
    ["updated_desc", ["alpha", "beta", "gamma"]],
    ["updated_asc", ["gamma", "beta", "alpha"]],
    ["name_asc", ["alpha", "beta", "gamma"]],
  ] as const)("%s", (sort, names) => {
    expect(sortSummaries(items, sort).map((m) => m.name)).toEqual(names);
  });
});

describe("loading the list", () => {
  beforeEach(() => useMemoryStore.getState().reset());

  /** A client whose answers the test releases one by one. */
  function heldClient() {
    const pending: { input: Record<string, unknown>; answer: (items: MemorySummary[], total?: number) => void; fail: (e: unknown) => void }[] = [];
    const client = {
      list: (input: Record<string, unknown>) =>
        new Promise((resolve, reject) => {
          pending.push({ input, answer: (items, total = items.length) => resolve({ items, total }), fail: reject });
        }),
    } as unknown as MemoryClient;
    return { client, pending };
  }

  it("drops a reply that arrives after a newer load started", async () => {
    const { client, pending } = heldClient();
    const load = createListLoader(client);
    const filters = { type: null, tags: [], tagMatch: "any" as const };
    const first = load(filters, "updated_desc");
    const second = load({ ...filters, type: "user" }, "updated_desc");
    expect(pending[1]?.input).toEqual({ order_by: "updated_at", type: "user", limit: 200 });
    pending[1]?.answer([memory("new")], 7);
    await second;
    pending[0]?.answer([memory("old")]);
    await first;
    expect(useMemoryStore.getState()).toMatchObject({ status: "ready", total: 7 });
    expect(useMemoryStore.getState().items.map((m) => m.id)).toEqual(["new"]);
  });

  it("loads one list per tag at once and counts the merged items", async () => {
    const { client, pending } = heldClient();
    const done = createListLoader(client)({ type: null, tags: ["x", "y"], tagMatch: "all" }, "name_asc");
    expect(pending.map((p) => p.input)).toEqual([
      { order_by: "name", tag: "x", limit: 200 },
      { order_by: "name", tag: "y", limit: 200 },
    ]);
    pending[0]?.answer([memory("b", "", ["x", "y"]), memory("a", "", ["x"])], 50);
    pending[1]?.answer([memory("b", "", ["x", "y"])], 50);
    await done;
    expect(useMemoryStore.getState()).toMatchObject({ total: 1, items: [{ id: "b" }] });
  });

  it("shows a failure as the store's error, unless a newer load started", async () => {
    const { client, pending } = heldClient();
    const load = createListLoader(client);
    const filters = { type: null, tags: [], tagMatch: "any" as const };
    const first = load(filters, "updated_desc");
    pending[0]?.fail("subprocess not running");
    await first;
    expect(useMemoryStore.getState()).toMatchObject({ status: "error", errorMessage: "subprocess not running" });
    const second = load(filters, "updated_desc");
    const third = load(filters, "updated_desc");
    pending[2]?.answer([]);
    await third;
    pending[1]?.fail("late failure");
    await second;
    expect(useMemoryStore.getState()).toMatchObject({ status: "ready", errorMessage: null });
  });
});

describe("the shared store", () => {
  it("toggles tags in order and resets", () => {
    const store = useMemoryStore.getState();
    store.toggleTag("a");
    store.toggleTag("b");
    store.toggleTag("a");
    expect(useMemoryStore.getState().filters.tags).toEqual(["b"]);
    store.setItems([memory("x")], 1);
    store.setStatus("error", "boom");
    expect(useMemoryStore.getState()).toMatchObject({ status: "error", errorMessage: "boom" });
    store.reset();
    expect(useMemoryStore.getState()).toMatchObject({ items: [], status: "idle", filters: { tags: [] } });
  });
});
