// The memory area's one road to the backend: the memory server's tools through
// `memory_mcp_call` (inputs checked before they are sent, answers checked after), starting
// and restarting a hive's server, and the graph's layout cache.
import { invoke } from "../contracts/bridge";
import { readList } from "../contracts/listReading";
import {
  GraphLayoutPointSchema, MEMORY_TOOLS, McpCallResultSchema, type GraphLayoutPoint, type MemoryToolName,
} from "../contracts/memory";
import type { z } from "../contracts/zodSetup";

export type Invoker = (command: string, args: Record<string, unknown>) => Promise<unknown>;

const defaultInvoker: Invoker = (command, args) => invoke(command, args);

export class MemoryClientError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "MemoryClientError";
  }
}

export class ConnectionsClientError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ConnectionsClientError";
  }
}

type ToolInput<T extends MemoryToolName> = z.input<(typeof MEMORY_TOOLS)[T]["input"]>;
type ToolResult<T extends MemoryToolName> = z.output<(typeof MEMORY_TOOLS)[T]["result"]>;
type ErrorClass = new (message: string) => Error;

/** The text of the first content item of an MCP tool result, or undefined. */
function firstText(data: unknown): unknown {
  if (typeof data !== "object" || data === null) return undefined;
  const content = (data as { content?: unknown }).content;
  if (!Array.isArray(content) || content.length === 0) return undefined;
  const first: unknown = content[0];
  return typeof first === "object" && first !== null ? (first as { text?: unknown }).text : undefined;
}

/**
 * Runs one tool. A failed command (such as "subprocess not running") rejects with the
 * command's own value; a tool that answered with a failure or an unreadable text rejects
 * with `Failure`; a refused input or answer rejects with the schema's error.
 */
async function runTool<T extends MemoryToolName>(
  invoker: Invoker,
  hiveRoot: string,
  tool: T,
  input: ToolInput<T>,
  Failure: ErrorClass,
): Promise<ToolResult<T>> {
  const schemas = MEMORY_TOOLS[tool];
  const checked = schemas.input.parse(input);
  const answer = McpCallResultSchema.parse(await invoker("memory_mcp_call", { hiveRoot, tool, input: checked }));
  if (!answer.ok) throw new Failure(answer.error ?? `memory tool ${tool} failed`);
  const text = firstText(answer.data);
  if (typeof text !== "string") throw new Failure(`memory tool ${tool} returned no text content`);
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    throw new Failure(`memory tool ${tool} returned non-JSON text: ${error instanceof Error ? error.message : String(error)}`);
  }
  return schemas.result.parse(value) as ToolResult<T>;
}

export interface ClientOptions {
  hiveRoot: string;
  invoker?: Invoker;
}

export function createMemoryClient({ hiveRoot, invoker = defaultInvoker }: ClientOptions) {
  const call = <T extends MemoryToolName>(tool: T, input: ToolInput<T>) => runTool(invoker, hiveRoot, tool, input, MemoryClientError);
  return {
    hiveRoot,
    list: (input: ToolInput<"list_memories">) => call("list_memories", input),
    search: (input: ToolInput<"search_memories">) => call("search_memories", input),
    async create(input: ToolInput<"create_memory">): Promise<{ id: string; name: string }> {
      const schemas = MEMORY_TOOLS.create_memory;
      schemas.input.parse(input);
      try {
        const { id, name } = await call("create_memory", input);
        return { id, name };
      } catch (error) {
        // An answer without an id or a name says so in words, not as schema issues.
        if (error instanceof Error && error.name === "ZodError") throw new MemoryClientError("create_memory returned an unexpected shape");
        throw error;
      }
    },
    read: (input: ToolInput<"read_memory">) => call("read_memory", input),
    update: (input: ToolInput<"update_memory">) => call("update_memory", input),
    /** Starts the hive's server; the page names no program, no keys, only the hive (and a script when a pane was given one). */
    async startSupervisor({ scriptPath }: { scriptPath?: string } = {}): Promise<void> {
      await invoker("memory_supervisor_start", { args: scriptPath === undefined ? { hiveRoot } : { hiveRoot, scriptPath } });
    },
    async restartSupervisor(): Promise<void> {
      await invoker("memory_supervisor_restart", { hiveRoot });
    },
  };
}
export type MemoryClient = ReturnType<typeof createMemoryClient>;

export function createConnectionsClient({ hiveRoot, invoker = defaultInvoker }: ClientOptions) {
  const call = <T extends MemoryToolName>(tool: T, input: ToolInput<T>) => runTool(invoker, hiveRoot, tool, input, ConnectionsClientError);
  return {
    findBacklinks: (input: ToolInput<"find_backlinks">) => call("find_backlinks", input),
    listOrphans: (input: ToolInput<"list_orphans">) => call("list_orphans", input),
    suggestConnections: (input: ToolInput<"suggest_connections">) => call("suggest_connections", input),
    hubStatus: () => call("hub_status", {}),
  };
}
export type ConnectionsClient = ReturnType<typeof createConnectionsClient>;

/** The memory server runs only for a folder the backend knows as a hive root. */
export async function registerMemoryRoot(hiveId: string, root: string, invoker: Invoker = defaultInvoker): Promise<void> {
  await invoker("fs_register_hive_root", { hiveId, root });
}

/** The graph's cached node positions under one hub hash. */
export const graphLayoutApi = {
  async list(hubHash: string, invoker: Invoker = defaultInvoker): Promise<GraphLayoutPoint[]> {
    const value = await invoker("graph_layout_cache_list", { hubHash });
    return readList(GraphLayoutPointSchema, value, { area: "memory", command: "graph_layout_cache_list" });
  },
  async upsert(hubHash: string, points: GraphLayoutPoint[], invoker: Invoker = defaultInvoker): Promise<void> {
    await invoker("graph_layout_cache_upsert", { hubHash, points });
  },
  async clear(hubHash: string, invoker: Invoker = defaultInvoker): Promise<void> {
    await invoker("graph_layout_cache_clear", { hubHash });
  },
};
