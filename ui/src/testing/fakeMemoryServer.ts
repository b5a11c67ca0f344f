// An in-memory stand-in for a hive's memory server behind `memory_mcp_call`, answering
// the tools in the server's own shape (a JSON text in the first content item), so that
// page tests run the real memory clients. Every tool call is recorded.
import type { MemoryDocument, MemorySummary, MemoryType } from "../contracts/memory";
import { parseWikilinks } from "../contracts/wikilinks";
import type { Invoker } from "../memory/memoryApi";

export interface FakeNote {
  id: string;
  name: string;
  type: MemoryType;
  description: string;
  body: string;
  tags?: string[];
  updated_at?: string;
}

export interface FakeMemoryServer {
  notes: Map<string, FakeNote>;
  calls: { tool: string; input: Record<string, unknown> }[];
  callsOf(tool: string): Record<string, unknown>[];
  /** Tools that answer with a failure, by name. */
  failing: Map<string, string>;
  suggestions: { id: string; name: string; score: number; reason: string }[];
  embeddingsProvider: string;
  invoker: Invoker;
}

const answer = (value: unknown) => ({ ok: true, data: { content: [{ type: "text", text: JSON.stringify(value) }] }, error: null });

export function fakeMemoryServer(initial: FakeNote[] = []): FakeMemoryServer {
  const notes = new Map<string, FakeNote>(initial.map((n) => [n.id, { tags: [], updated_at: "2026-01-01T00:00:00Z", ...n }]));
  const server: FakeMemoryServer = {
    notes,
    calls: [],
    callsOf: (tool) => server.calls.filter((c) => c.tool === tool).map((c) => c.input),
    failing: new Map(),
    suggestions: [],
    embeddingsProvider: "none",
    invoker: async (command, args) => {
      if (command !== "memory_mcp_call") return null;
      const tool = String(args.tool);
      const input = args.input as Record<string, unknown>;
      server.calls.push({ tool, input });
      const failure = server.failing.get(tool);
      if (failure !== undefined) return { ok: false, data: null, error: failure };
      return answer(run(tool, input));
    },
  };
  const find = (key: unknown) => [...notes.values()].find((n) => n.id === key || n.name === key);
  const summary = (n: FakeNote): MemorySummary => ({
    id: n.id, name: n.name, type: n.type, description: n.description, updated_at: n.updated_at ?? "", tags: n.tags ?? [],
  });
  const byName = () => new Map([...notes.values()].map((n) => [n.name, n.id]));
  function run(tool: string, input: Record<string, unknown>): unknown {
    switch (tool) {
      case "list_memories": {
        const items = [...notes.values()].filter((n) => (input.tag === undefined || n.tags?.includes(String(input.tag))) && (input.type === undefined || n.type === input.type));
        return { items: items.slice(0, Number(input.limit ?? 50)).map(summary), total: items.length };
      }
      case "search_memories": {
        const q = String(input.query).toLowerCase();
        const hits = [...notes.values()].filter((n) => n.body.toLowerCase().includes(q) || n.name.includes(q));
        return { hits: hits.map((n) => ({ ...summary(n), snippet: n.body.replace(new RegExp(q, "i"), (m) => `<mark>${m}</mark>`), score: 1 })) };
      }
      case "create_memory": {
        const id = `m-${notes.size + 1}`;
        notes.set(id, { id, name: String(input.name), type: input.type as MemoryType, description: String(input.description), body: String(input.body), tags: [] });
        return { id, name: input.name, path: `/h/.quellorn/memories/${String(input.name)}.md` };
      }
      case "read_memory": {
        const n = find(input.name_or_id);
        if (!n) throw new Error(`no memory ${String(input.name_or_id)}`);
        const ids = byName();
        const links = parseWikilinks(n.body, (slug) => ids.get(slug) ?? null).links;
        const doc: MemoryDocument = {
          ...summary(n),
          body: n.body,
          frontmatter: { type: n.type, description: n.description },
          links_out: links.map((l) => ({ target_id: l.resolved_id, target_slug: l.target_slug, position_start: l.position_start, position_end: l.position_end })),
          backlinks_count: 0,
          path: `/h/.quellorn/memories/${n.name}.md`,
        };
        return doc;
      }
      case "update_memory": {
        const n = find(input.name_or_id);
        if (!n) throw new Error("no memory");
        if (typeof input.body === "string") n.body = input.body;
        const fm = (input.frontmatter ?? {}) as Record<string, unknown>;
        if (typeof fm.type === "string") n.type = fm.type as MemoryType;
        if (typeof fm.description === "string") n.description = fm.description;
        return { id: n.id, name: n.name, path: `/h/.quellorn/memories/${n.name}.md` };
      }
      case "find_backlinks": {
        const target = find(input.name_or_id);
        const backlinks = [...notes.values()]
          .filter((n) => target && parseWikilinks(n.body).links.some((l) => l.target_slug === target.name))
          .map((n) => ({ id: n.id, name: n.name, type: n.type, snippet_around_link: n.body.slice(0, 40) }));
        return { id: target?.id ?? "", name: target?.name ?? "", backlinks };
      }
      case "list_orphans":
        return { orphans: [] };
      case "suggest_connections":
        return { id: String(input.name_or_id), name: "", suggestions: server.suggestions };
      case "hub_status":
        return {
          file_count: notes.size, tag_count: 0, link_count: 0, broken_links: 0, fts_count: notes.size, watcher_alive: true,
          embeddings_provider: server.embeddingsProvider, version: "1", mcp_sdk_version: "1", schema_version: 1,
        };
      default:
        throw new Error(`unknown tool ${tool}`);
    }
  }
  return server;
}
