#!/usr/bin/env node
// quellorn-memory-server --stdio --root <hive folder>
// Keeps the hive's memory folder (.quellorn/memories) and answers MCP requests on
// standard input and output, one JSON text per line. Ends when its input closes.
import path from "node:path";
import { StdioServerTransport } from "@modelcontextprotocol/sdk/server/stdio.js";
import { MemoryStore } from "./memory-store.js";
import { FolderWatcher } from "./folder-watcher.js";
import { createMemoryServer } from "./server.js";
import { eventEmitter } from "./events.js";

const USAGE = "usage: quellorn-memory-server --stdio --root <hive folder>";

function parseArgs(argv) {
  const options = { stdio: false, root: null };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === "--stdio") options.stdio = true;
    else if (argv[i] === "--root" && i + 1 < argv.length) options.root = argv[++i];
    else throw new Error(`unexpected argument: ${argv[i]}`);
  }
  if (!options.stdio) throw new Error("only --stdio is supported");
  if (!options.root) throw new Error("--root is required");
  return options;
}

function log(message) {
  process.stderr.write(`memory-server: ${message}\n`);
}

async function main() {
  let options;
  try {
    options = parseArgs(process.argv.slice(2));
  } catch (err) {
    log(`${err.message}\n${USAGE}`);
    process.exit(2);
  }
  // Standard output carries only the protocol.
  console.log = console.info = console.debug = (...args) => log(args.join(" "));

  const store = new MemoryStore(path.resolve(options.root), eventEmitter());
  const watcher = new FolderWatcher(store, { log });
  watcher.start();
  store.load();
  const server = createMemoryServer(store, watcher, { log });
  const transport = new StdioServerTransport();
  transport.onerror = (err) => log(`protocol: ${err.message}`);
  process.stdin.on("end", () => {
    watcher.close();
    process.exit(0);
  });
  await server.connect(transport);
}

main().catch((err) => {
  log(err.stack ?? err.message);
  process.exit(1);
});
