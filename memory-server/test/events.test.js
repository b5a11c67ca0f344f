// Notes changed on disk by someone else (an agent, a person, git) are seen, and
// every change is announced on standard error as an event line.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { EVENT_PREFIX, McpProcess, memoryDir, serversClosedAfter, tempHive, until } from "./mcp-process.js";

const server = serversClosedAfter(after);

const named = (event, name) => (e) => e.event === event && e.payload.name === name;

test("start-up announces how many notes it read", async () => {
  const s = await server({ "a.md": "one", "b.md": "two", "MEMORY.md": "# index", ".hidden.md": "no", "c.txt": "no" });
  await s.event((e) => e.event === "memory.bulk_indexed", "the bulk event");
  assert.deepEqual(s.events, [{ event: "memory.bulk_indexed", payload: { count: 2 } }]);
  assert.equal((await s.tool("list_memories", {})).total, 2);
});

test("notes written, edited, renamed and deleted on disk are seen and announced", async () => {
  const s = await server({ "keep.md": "kept" });
  const dir = memoryDir(s.hive);

  fs.writeFileSync(path.join(dir, "agent-note.md"), "---\nid: agent-1\ndescription: Written by an agent\n---\nThe zeppelin plan.\n");
  const indexed = await s.event(named("memory.indexed", "agent-note"), "the new note");
  assert.deepEqual(Object.keys(indexed.payload), ["id", "name", "path"]);
  assert.equal(indexed.payload.path, path.join(dir, "agent-note.md"));
  assert.deepEqual((await s.tool("search_memories", { query: "zeppelin" })).hits.map((h) => h.name), ["agent-note"]);

  fs.writeFileSync(path.join(dir, "agent-note.md"), "---\nid: agent-1\ndescription: Written by an agent\n---\nThe airship plan.\n");
  await until(async () => (await s.tool("search_memories", { query: "airship" })).hits.length === 1, "the edit to be indexed");
  assert.deepEqual((await s.tool("search_memories", { query: "zeppelin" })).hits, []);
  assert.equal(s.events.filter(named("memory.indexed", "agent-note")).length, 2);

  fs.renameSync(path.join(dir, "agent-note.md"), path.join(dir, "renamed.md"));
  await s.event(named("memory.deleted", "agent-note"), "the old name to go");
  await s.event(named("memory.indexed", "renamed"), "the new name to come");

  fs.rmSync(path.join(dir, "renamed.md"));
  const deleted = await s.event(named("memory.deleted", "renamed"), "the deletion");
  assert.equal(deleted.payload.id, indexed.payload.id, "a note with an id in its front matter keeps it across a rename");
  assert.deepEqual((await s.tool("list_memories", {})).items.map((i) => i.name), ["keep"]);
});

test("the server's own writes are announced once, not again when the watcher sees them", async () => {
  const s = await server();
  const { id } = await s.tool("create_memory", { name: "mine", description: "Mine", type: "user", body: "text" });
  await s.tool("update_memory", { name_or_id: id, body: "more text" });
  // Changes are handled in the order they happen; once a later outside change is
  // announced, the watcher has seen the server's own writes too.
  fs.writeFileSync(path.join(memoryDir(s.hive), "marker.md"), "marker");
  await s.event(named("memory.indexed", "marker"), "the marker");
  assert.equal(s.events.filter((e) => e.payload?.id === id).length, 2);
});

test("the memory folder removed and made again is followed again", async () => {
  const s = await server({ "old.md": "old" });
  const dir = memoryDir(s.hive);
  fs.rmSync(dir, { recursive: true });
  await until(async () => (await s.tool("hub_status", {})).watcher_alive === false || fs.existsSync(dir), "the watch to notice");
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, "fresh.md"), "fresh");
  await s.event(named("memory.indexed", "fresh"), "the note in the new folder");
  await s.event(named("memory.deleted", "old"), "the note of the old folder to go");
  assert.equal((await s.tool("hub_status", {})).watcher_alive, true);
});

test("no event lines unless asked for, and the server ends when its input closes", async () => {
  const hive = tempHive();
  const s = new McpProcess(hive, { env: { QUELLORN_MEMORY_EMIT_EVENTS: "" } });
  await s.initialize();
  await s.tool("create_memory", { name: "quiet", description: "Quiet", type: "user", body: "" });
  assert.ok(fs.existsSync(path.join(memoryDir(hive), "quiet.md")), "the folder is made when missing");
  assert.deepEqual(await s.close(), { code: 0, signal: null });
  assert.equal(s.stderrLines.filter((l) => l.startsWith(EVENT_PREFIX)).length, 0);
  assert.ok(s.stdoutLines.every((l) => JSON.parse(l).jsonrpc === "2.0"), "standard output carries only the protocol");
});

test("a bad command line is refused with the usage", async () => {
  const { spawnSync } = await import("node:child_process");
  const main = new URL("../src/main.js", import.meta.url).pathname;
  const cases = [[], ["--stdio"], ["--root", "/tmp"], ["--stdio", "--root", "/tmp", "--http"]];
  for (const args of cases) {
    const run = spawnSync(process.execPath, [main, ...args], { encoding: "utf8", input: "" });
    assert.equal(run.status, 2, args.join(" "));
    assert.match(run.stderr, /usage: quellorn-memory-server --stdio --root <hive folder>/);
  }
});
