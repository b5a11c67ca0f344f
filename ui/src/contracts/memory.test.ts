import { describe, expect, it } from "vitest";
import { CreateMemoryResultSchema, HubStatusSchema, MEMORY_TOOLS, MemoryStartArgsSchema } from "./memory";

describe("memory tool inputs are strict", () => {
  it.each([
    ["hub_status", { limit: 1 }, false],
    ["hub_status", {}, true],
    ["list_memories", { limit: 500, offset: 0, order_by: "name", type: "user", tag: "x" }, true],
    ["list_memories", { limit: 501 }, false],
    ["list_memories", { tag: "" }, false],
    ["search_memories", { query: "a", limit: 100 }, true],
    ["search_memories", { query: "a", limit: 101 }, false],
    ["create_memory", { name: "auth-flow", description: "d", type: "project", body: "" }, true],
    ["create_memory", { name: "Auth Flow", description: "d", type: "project", body: "" }, false],
    ["create_memory", { name: `a${"-b".repeat(40)}`, description: "d", type: "project", body: "" }, false],
    ["create_memory", { name: "a", description: "x".repeat(501), type: "project", body: "" }, false],
    ["update_memory", { name_or_id: "a" }, false],
    ["update_memory", { name_or_id: "a", frontmatter: { description: "d", type: "user" } }, true],
    ["suggest_connections", { name_or_id: "a", top_n: 50 }, true],
    ["suggest_connections", { name_or_id: "a", top_n: 0 }, false],
    ["read_memory", { name_or_id: "x".repeat(81) }, false],
  ] as [keyof typeof MEMORY_TOOLS, unknown, boolean][])("%s %j", (tool, input, ok) => {
    expect(MEMORY_TOOLS[tool].input.safeParse(input).success).toBe(ok);
  });

  it("says what an update without changes lacks", () => {
    const result = MEMORY_TOOLS.update_memory.input.safeParse({ name_or_id: "a" });
    expect(result.error?.issues[0]?.message).toBe("at least one of body or frontmatter must be provided");
  });
});

describe("memory results", () => {
  it("refuses a create answer without id or name", () => {
    const result = CreateMemoryResultSchema.safeParse({ name: "x" });
    expect(result.success).toBe(false);
    expect(CreateMemoryResultSchema.safeParse({ id: "", name: "x" }).success).toBe(false);
  });

  it("keeps the hub status's members it does not know", () => {
    const status = {
      file_count: 1, tag_count: 0, link_count: 0, broken_links: 0, fts_count: 1, watcher_alive: true,
      embeddings_provider: "none", version: "1", mcp_sdk_version: "1", schema_version: 1, extra: [1],
    };
    expect(HubStatusSchema.parse(status)).toEqual(status);
  });

  it("starts a memory server with the hive root alone, never with a program or keys", () => {
    expect(MemoryStartArgsSchema.safeParse({ hiveRoot: "/h" }).success).toBe(true);
    expect(MemoryStartArgsSchema.safeParse({ hiveRoot: "/h", nodePath: "/bin/sh" }).success).toBe(false);
    expect(MemoryStartArgsSchema.safeParse({ hiveRoot: "/h", openaiApiKey: "k" }).success).toBe(false);
  });
});
