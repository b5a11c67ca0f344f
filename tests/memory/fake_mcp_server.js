// A small stand-in for a memory server, for the client and supervisor tests: it
// speaks JSON-RPC over its standard streams like the real one, but how it behaves
// is chosen by FAKE_MCP_MODE (read from the file FAKE_MCP_MODE_FILE at each start
// when that is set, so a test can change it between restarts):
//   ok               answers initialize, tools/list and tools/call (echoing the call)
//   init-null        answers initialize with a null result
//   init-error       answers initialize with the error -32000 "boom"
//   never-answer     reads and never answers
//   exit-immediately exits with code 3 before reading anything
//   exit-on-initialize exits with code 3 when the handshake arrives, unanswered
//   exit-after-init  answers initialize, then exits with FAKE_MCP_EXIT_CODE (default 7)
//   reverse          holds each odd tools/call until the next one, answers the later first
//   garbage          answers a tools/call after lines that are not responses
//   bad-utf8         answers a tools/call with a line that is not UTF-8
//   events           prints event lines, good and bad, on standard error at start
//   close-stdout     answers initialize, then closes its standard output and stays
// Every start appends {"argv","cwd","env"} and every line received to FAKE_MCP_RECORD.
import fs from "node:fs";

const modeFile = process.env.FAKE_MCP_MODE_FILE;
const mode = modeFile ? fs.readFileSync(modeFile, "utf8").trim() : process.env.FAKE_MCP_MODE ?? "ok";
const record = process.env.FAKE_MCP_RECORD;
const note = (entry) => record && fs.appendFileSync(record, JSON.stringify(entry) + "\n");
const watched = ["OPENAI_API_KEY", "JINA_API_KEY", "QUELLORN_MEMORY_EMIT_EVENTS"];
note({ start: { argv: process.argv.slice(1), cwd: process.cwd(), pid: process.pid, env: Object.fromEntries(watched.filter((k) => k in process.env).map((k) => [k, process.env[k]])) } });

const out = (text) => fs.writeSync(1, text);
const answer = (id, result) => out(JSON.stringify({ jsonrpc: "2.0", id, result }) + "\n");
const E = "@@QUELLORN_EVENT@@";

if (mode === "exit-immediately") process.exit(3);
if (mode === "events") {
  const lines = [
    `${E}{"event":"memory.indexed","payload":{"id":"a"}}`,
    `${E} {"event":"memory.bulk_indexed","payload":{"count":3}}`,
    ` ${E}{"event":"memory.indexed","payload":{"id":"leading-space"}}`,
    `${E}{"event":"memory.indexed"}`,
    `${E}{"event":"memory.indexed","payload":1,"event":"again"}`,
    `${E}{"event":"Memory.indexed","payload":null}`,
    `${E}{"event":"memory:indexed","payload":null}`,
    `${E}{"event":"memory.deleted","payload":null}\r`,
    `plain text from the server`,
  ];
  fs.writeSync(2, lines.join("\n") + "\n");
}

let held = null;
let buffer = "";
process.stdin.on("data", (chunk) => {
  buffer += chunk;
  for (let nl = buffer.indexOf("\n"); nl >= 0; nl = buffer.indexOf("\n")) {
    const line = buffer.slice(0, nl);
    buffer = buffer.slice(nl + 1);
    note({ line });
    handle(JSON.parse(line));
  }
});
process.stdin.on("end", () => process.exit(0));

function handle(request) {
  const { id, method, params } = request;
  if (mode === "never-answer") return;
  if (method === "initialize") {
    if (mode === "exit-on-initialize") process.exit(3);
    if (mode === "init-error") return out(JSON.stringify({ jsonrpc: "2.0", id, error: { code: -32000, message: "boom" } }) + "\n");
    answer(id, mode === "init-null" ? null : { protocolVersion: "2024-11-05", capabilities: { tools: {} }, serverInfo: { name: "fake", version: "1" } });
    if (mode === "exit-after-init") process.exit(Number(process.env.FAKE_MCP_EXIT_CODE ?? 7));
    if (mode === "close-stdout") fs.closeSync(1);
    return;
  }
  if (method === "tools/list") return answer(id, { tools: [{ name: "echo" }] });
  if (mode === "reverse") {
    if (held === null) {
      held = id;
      return;
    }
    answer(id, { order: "second", id });
    answer(held, { order: "first", id: held });
    held = null;
    return;
  }
  if (mode === "garbage") {
    out("this is not json\n");
    out(JSON.stringify({ jsonrpc: "2.0", id: String(id), result: "string id" }) + "\n");
    out(JSON.stringify({ jsonrpc: "2.0", id: -1, result: "negative id" }) + "\n");
    out(`{"jsonrpc":"2.0","id":${id}.5,"result":"fractional id"}\n`);
    out(`{"jsonrpc":"2.0","id":${id},"error":{"message":"no code"}}\n`);
    out("\n   \n");
    out(`{"jsonrpc":"2.0","method":"notifications/message","params":{}}\n`);
    out(`  {"jsonrpc":"2.0","id":${id},"result":{"padded":true}}  \r\n`);
    return;
  }
  if (mode === "bad-utf8") return fs.writeSync(1, Buffer.from([0x7b, 0xff, 0xfe, 0x7d, 0x0a]));
  if (method === "tools/call" && params?.arguments?.reply === "bare") return out(`{"jsonrpc":"2.0","id":${id}}\n`);
  if (method === "tools/call" && params?.arguments?.reply === "both") {
    return out(JSON.stringify({ jsonrpc: "2.0", id, result: 1, error: { code: 5, message: "both" } }) + "\n");
  }
  answer(id, { echo: params });
}
