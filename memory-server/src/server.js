// The MCP face of the store: tools/list and tools/call over JSON-RPC. A tool's
// answer is its JSON text as the first content item; a refused input, an unknown
// memory or a name taken answers with a JSON-RPC error whose message says why.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Server } from "@modelcontextprotocol/sdk/server/index.js";
import { CallToolRequestSchema, ErrorCode, ListToolsRequestSchema, McpError } from "@modelcontextprotocol/sdk/types.js";
import { callTool, toolList } from "./tools.js";
import { MemoryError } from "./errors.js";

const here = path.dirname(fileURLToPath(import.meta.url));
export const SCHEMA_VERSION = 1;

function packageVersion(packageJson) {
  try {
    return JSON.parse(fs.readFileSync(packageJson, "utf8")).version ?? "unknown";
  } catch {
    return "unknown";
  }
}

export const SERVER_VERSION = packageVersion(path.join(here, "..", "package.json"));
export const SDK_VERSION = (() => {
  // The SDK's package.json is not among its exports; find it above its entry file.
  let dir = path.dirname(fileURLToPath(import.meta.resolve("@modelcontextprotocol/sdk/server/index.js")));
  while (dir !== path.dirname(dir)) {
    const candidate = path.join(dir, "package.json");
    if (fs.existsSync(candidate) && JSON.parse(fs.readFileSync(candidate, "utf8")).name === "@modelcontextprotocol/sdk") {
      return packageVersion(candidate);
    }
    dir = path.dirname(dir);
  }
  return "unknown";
})();

/** An MCP server over `store`; `watcher` tells whether disk changes are followed. */
export function createMemoryServer(store, watcher, { log = () => {} } = {}) {
  const server = new Server({ name: "quellorn-memory", version: SERVER_VERSION }, { capabilities: { tools: {} } });
  const context = {
    status: () => ({
      watcher_alive: watcher?.alive ?? false,
      embeddings_provider: "none",
      version: SERVER_VERSION,
      mcp_sdk_version: SDK_VERSION,
      schema_version: SCHEMA_VERSION,
    }),
  };
  server.setRequestHandler(ListToolsRequestSchema, async () => ({ tools: toolList() }));
  server.setRequestHandler(CallToolRequestSchema, async (request) => {
    const { name, arguments: args } = request.params;
    try {
      const result = callTool(store, context, name, args);
      return { content: [{ type: "text", text: JSON.stringify(result) }] };
    } catch (err) {
      // The SDK answers an error that carries a numeric code with that code and its
      // message as they are.
      if (err instanceof MemoryError) throw err;
      log(`${name} failed: ${err.stack ?? err.message}`);
      throw new McpError(ErrorCode.InternalError, `${name} failed: ${err.message}`);
    }
  });
  return server;
}
