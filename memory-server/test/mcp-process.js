// Runs the real memory server as a child, the way the program does (--stdio --root,
// events switched on), and speaks JSON-RPC to it line by line.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const MAIN = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "src", "main.js");
export const EVENT_PREFIX = "@@QUELLORN_EVENT@@";

// Each test file runs in a process of its own: the hives it made go when it ends.
const madeHives = [];
process.on("exit", () => {
  for (const hive of madeHives) fs.rmSync(hive, { recursive: true, force: true });
});

export function tempHive() {
  const hive = fs.mkdtempSync(path.join(os.tmpdir(), "memory-hive-"));
  madeHives.push(hive);
  return hive;
}

export function memoryDir(hive) {
  return path.join(hive, ".quellorn", "memories");
}

/** Waits until `check()` returns a truthy value (polling), or fails after `ms`. */
export async function until(check, what, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

export class McpProcess {
  constructor(hive, { env = { QUELLORN_MEMORY_EMIT_EVENTS: "1" } } = {}) {
    this.hive = hive;
    this.child = spawn(process.execPath, [MAIN, "--stdio", "--root", hive], {
      cwd: hive,
      env: { ...process.env, ...env },
      stdio: ["pipe", "pipe", "pipe"],
    });
    this.nextId = 1;
    this.waiting = new Map();
    this.stdoutLines = [];
    this.events = [];
    this.stderrLines = [];
    this.exit = new Promise((resolve) => this.child.on("exit", (code, signal) => resolve({ code, signal })));
    lines(this.child.stdout, (line) => {
      this.stdoutLines.push(line);
      const message = JSON.parse(line);
      const slot = this.waiting.get(message.id);
      if (!slot) return;
      this.waiting.delete(message.id);
      slot(message);
    });
    lines(this.child.stderr, (line) => {
      this.stderrLines.push(line);
      if (line.startsWith(EVENT_PREFIX)) this.events.push(JSON.parse(line.slice(EVENT_PREFIX.length)));
    });
  }

  /** Sends a request; resolves with the whole response message. */
  send(method, params) {
    const id = this.nextId++;
    const answer = new Promise((resolve) => this.waiting.set(id, resolve));
    this.child.stdin.write(JSON.stringify({ jsonrpc: "2.0", id, method, params }) + "\n");
    return answer;
  }

  /** The handshake exactly as the program sends it (and nothing after it). */
  initialize() {
    return this.send("initialize", {
      capabilities: {},
      clientInfo: { name: "quellorn-desktop", version: "0.7.10" },
      protocolVersion: "2024-11-05",
    });
  }

  /** Calls a tool; resolves with its parsed JSON answer, or rejects with the RPC error. */
  async tool(name, args) {
    const response = await this.send("tools/call", { name, arguments: args });
    if (response.error) {
      const err = new Error(response.error.message);
      err.code = response.error.code;
      throw err;
    }
    return JSON.parse(response.result.content[0].text);
  }

  /** Waits for an event matching `predicate` among those printed so far or later. */
  event(predicate, what) {
    return until(() => this.events.find(predicate), what);
  }

  async close() {
    this.child.stdin.end();
    return this.exit;
  }
}

function lines(stream, onLine) {
  let buffer = "";
  stream.setEncoding("utf8");
  stream.on("data", (chunk) => {
    buffer += chunk;
    for (let nl = buffer.indexOf("\n"); nl >= 0; nl = buffer.indexOf("\n")) {
      onLine(buffer.slice(0, nl));
      buffer = buffer.slice(nl + 1);
    }
  });
}

/** Starts a server on a fresh hive (optionally with notes written first) and initializes it. */
export async function startServer(notes = {}) {
  const hive = tempHive();
  fs.mkdirSync(memoryDir(hive), { recursive: true });
  for (const [file, text] of Object.entries(notes)) fs.writeFileSync(path.join(memoryDir(hive), file), text);
  const server = new McpProcess(hive);
  await server.initialize();
  return server;
}

/** Starts servers for one test file and closes them all when the file's tests end. */
export function serversClosedAfter(after) {
  const started = [];
  after(async () => {
    for (const s of started) await s.close();
  });
  return async (notes) => {
    const s = await startServer(notes);
    started.push(s);
    return s;
  };
}
