import { describe, expect, it, vi } from "vitest";
import { createConnectionsClient, createMemoryClient, graphLayoutApi, type Invoker } from "./memoryApi";

const toolAnswer = (text: unknown, ok = true, error: string | null = null) => ({
  ok,
  data: ok ? { content: text === undefined ? [] : [{ type: "text", text }] } : null,
  error,
});

function fakeInvoker(answer: unknown): Invoker & ReturnType<typeof vi.fn> {
  return vi.fn(async () => answer) as never;
}

const summary = { id: "m-1", name: "auth-flow", type: "project", description: "d", updated_at: "2026-01-01T00:00:00Z", tags: [] };

describe("memory client", () => {
  it("sends a checked input through memory_mcp_call and reads the text answer", async () => {
    const invoker = fakeInvoker(toolAnswer(JSON.stringify({ items: [{ ...summary, extra: 1 }], total: 1 })));
    const client = createMemoryClient({ hiveRoot: "/h", invoker });
    expect(await client.list({ limit: 200, order_by: "name" })).toEqual({ items: [summary], total: 1 });
    expect(invoker).toHaveBeenCalledWith("memory_mcp_call", { hiveRoot: "/h", tool: "list_memories", input: { limit: 200, order_by: "name" } });
  });

  it.each([
    ["an unknown member", (c: ReturnType<typeof createMemoryClient>) => c.list({ limit: 1, sort: "x" } as never)],
    ["a limit out of range", (c: ReturnType<typeof createMemoryClient>) => c.search({ query: "a", limit: 101 })],
    ["an update without changes", (c: ReturnType<typeof createMemoryClient>) => c.update({ name_or_id: "a" })],
    ["a name that is not a slug", (c: ReturnType<typeof createMemoryClient>) => c.create({ name: "Auth", description: "d", type: "user", body: "" })],
  ])("refuses %s before sending anything", async (_, call) => {
    const invoker = fakeInvoker(toolAnswer("{}"));
    await expect(call(createMemoryClient({ hiveRoot: "/h", invoker }))).rejects.toMatchObject({ name: "ZodError" });
    expect(invoker).not.toHaveBeenCalled();
  });

  it("says what an update without changes lacks", async () => {
    const client = createMemoryClient({ hiveRoot: "/h", invoker: fakeInvoker(toolAnswer("{}")) });
    await expect(client.update({ name_or_id: "a" })).rejects.toThrow("at least one of body or frontmatter must be provided");
  });

  it.each([
    ["a failed tool with its error", toolAnswer(undefined, false, "unknown memory: x"), "unknown memory: x"],
    ["a failed tool without error", toolAnswer(undefined, false, null), "memory tool read_memory failed"],
    ["an answer without content", toolAnswer(undefined), "memory tool read_memory returned no text content"],
    ["a text that is not JSON", toolAnswer("not json"), /^memory tool read_memory returned non-JSON text: .+/],
  ])("rejects %s as a MemoryClientError", async (_, answer, message) => {
    const client = createMemoryClient({ hiveRoot: "/h", invoker: fakeInvoker(answer) });
    const failure = await client.read({ name_or_id: "x" }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).name).toBe("MemoryClientError");
    expect((failure as Error).message).toMatch(message);
  });

  it("passes a failed command's own value on", async () => {
    const invoker = vi.fn(async () => Promise.reject("subprocess not running"));
    const client = createMemoryClient({ hiveRoot: "/h", invoker });
    await expect(client.list({})).rejects.toBe("subprocess not running");
  });

  it("refuses a create answer without an id in words", async () => {
    const client = createMemoryClient({ hiveRoot: "/h", invoker: fakeInvoker(toolAnswer(JSON.stringify({ name: "a", path: "/p" }))) });
    await expect(client.create({ name: "a", description: "d", type: "user", body: "" })).rejects.toThrow("create_memory returned an unexpected shape");
  });

  it("starts a server with the hive root alone unless given a script", async () => {
    const invoker = fakeInvoker(null);
    const client = createMemoryClient({ hiveRoot: "/h", invoker });
    await client.startSupervisor();
    await client.startSupervisor({ scriptPath: "/s.js" });
    await client.restartSupervisor();
    expect(invoker.mock.calls).toEqual([
      ["memory_supervisor_start", { args: { hiveRoot: "/h" } }],
      ["memory_supervisor_start", { args: { hiveRoot: "/h", scriptPath: "/s.js" } }],
      ["memory_supervisor_restart", { hiveRoot: "/h" }],
    ]);
  });
});

describe("connections client", () => {
  it("asks the hub status with an empty input and fails as a ConnectionsClientError", async () => {
    const invoker = fakeInvoker(toolAnswer(undefined, false, null));
    const failure = await createConnectionsClient({ hiveRoot: "/h", invoker }).hubStatus().catch((e: unknown) => e);
    expect(invoker).toHaveBeenCalledWith("memory_mcp_call", { hiveRoot: "/h", tool: "hub_status", input: {} });
    expect(failure).toMatchObject({ name: "ConnectionsClientError", message: "memory tool hub_status failed" });
  });
});

describe("graph layout cache commands", () => {
  it("reads the hub's points, leaving out a row the page cannot read", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const invoker = fakeInvoker([{ file_id: "m-1", x: 1.5, y: null }, { x: 1 }]);
    expect(await graphLayoutApi.list("abc", invoker)).toEqual([{ file_id: "m-1", x: 1.5, y: null }]);
    expect(invoker).toHaveBeenCalledWith("graph_layout_cache_list", { hubHash: "abc" });
    expect(error).toHaveBeenCalledTimes(1);
    error.mockRestore();
  });
});
