// Each tool through the real server process, over its standard streams.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { memoryDir, serversClosedAfter } from "./mcp-process.js";

const note = (front, body) => `---\n${Object.entries(front).map(([k, v]) => `${k}: ${JSON.stringify(v)}`).join("\n")}\n---\n${body}`;

const server = serversClosedAfter(after);

test("create_memory writes a Markdown file with front matter and lists it in MEMORY.md", async () => {
  const s = await server();
  const created = await s.tool("create_memory", { name: "auth-flow", description: "How sign-in works", type: "reference", body: "Uses [[tokens]].\n" });
  assert.equal(created.name, "auth-flow");
  assert.match(created.id, /^m-[0-9a-f]{16}$/);
  const file = path.join(memoryDir(s.hive), "auth-flow.md");
  assert.equal(created.path, file);
  const text = fs.readFileSync(file, "utf8");
  assert.match(text, new RegExp(`^---\\nid: ${created.id}\\ntype: reference\\ndescription: How sign-in works\\ncreated_at: \\S+\\n---\\nUses \\[\\[tokens\\]\\]\\.\\n$`));
  const index = fs.readFileSync(path.join(memoryDir(s.hive), "MEMORY.md"), "utf8");
  assert.equal(index, "# Memory index\n\nNew memories will be linked here as you create them.\n\n- [[auth-flow]]: How sign-in works\n");

  await s.tool("create_memory", { name: "tokens", description: "Session tokens", type: "project", body: "" });
  assert.match(fs.readFileSync(path.join(memoryDir(s.hive), "MEMORY.md"), "utf8"), /works\n- \[\[tokens\]\]: Session tokens\n$/);

  await assert.rejects(s.tool("create_memory", { name: "auth-flow", description: "again", type: "user", body: "x" }), {
    code: -32002,
    message: 'a memory named "auth-flow" exists already',
  });
  assert.equal(fs.readFileSync(file, "utf8"), text, "the existing note is untouched");
});

test("inputs are checked strictly, with a message that says what is wrong", async () => {
  const s = await server();
  const cases = [
    ["create_memory", { name: "Auth Flow", description: "d", type: "user", body: "" }, "name: must be kebab-case"],
    ["create_memory", { name: "a", description: "", type: "user", body: "" }, "description:"],
    ["create_memory", { name: "a", description: "d", type: "diary", body: "" }, "type:"],
    ["list_memories", { limit: 501 }, "limit:"],
    ["list_memories", { offset: 1.5 }, "offset:"],
    ["search_memories", { query: "" }, "query:"],
    ["hub_status", { limit: 1 }, "unknown member limit"],
    ["update_memory", { name_or_id: "a" }, "at least one of body or frontmatter must be provided"],
    ["update_memory", { name_or_id: "a", frontmatter: { id: "other" } }, "frontmatter.id: a memory's id cannot be changed"],
    ["suggest_connections", { name_or_id: "a", top_n: 51 }, "top_n:"],
    ["read_memory", { name_or_id: "x".repeat(81) }, "name_or_id:"],
  ];
  for (const [tool, input, message] of cases) {
    await assert.rejects(s.tool(tool, input), (err) => err.code === -32602 && err.message.includes(message), `${tool} ${JSON.stringify(input)}`);
  }
  await assert.rejects(s.tool("drop_everything", {}), { code: -32602, message: "unknown tool: drop_everything" });
  await assert.rejects(s.tool("read_memory", { name_or_id: "nobody" }), { code: -32001, message: 'no memory named or identified by "nobody"' });
  assert.deepEqual(fs.readdirSync(memoryDir(s.hive)), [], "nothing was written");
});

test("read_memory gives the document with its links, tags and backlink count", async () => {
  const s = await server({
    "alpha.md": note({ id: "m-a", type: "user", description: "First", tags: ["core", "#Shared"] }, "To [[Beta]] and [[missing]] #inline\n"),
    "beta.md": note({ id: "m-b", description: "Second" }, "Back to [[alpha]].\n"),
    "gamma.md": "No front matter, links [[alpha|the first]].\n",
  });
  const doc = await s.tool("read_memory", { name_or_id: "alpha" });
  assert.deepEqual(
    { ...doc, updated_at: undefined },
    {
      id: "m-a",
      name: "alpha",
      type: "user",
      description: "First",
      body: "To [[Beta]] and [[missing]] #inline\n",
      frontmatter: { id: "m-a", type: "user", description: "First", tags: ["core", "#Shared"] },
      links_out: [
        { target_id: "m-b", target_slug: "beta", position_start: 3, position_end: 11 },
        { target_id: null, target_slug: "missing", position_start: 16, position_end: 27 },
      ],
      tags: ["core", "shared", "inline"],
      backlinks_count: 2,
      path: path.join(memoryDir(s.hive), "alpha.md"),
      updated_at: undefined,
    },
  );
  assert.equal(doc.updated_at, fs.statSync(doc.path).mtime.toISOString());
  const gamma = await s.tool("read_memory", { name_or_id: "gamma" });
  assert.deepEqual([gamma.type, gamma.description, gamma.frontmatter], ["project", "", {}]);
  assert.match(gamma.id, /^f-[0-9a-f]{16}$/);
  assert.equal((await s.tool("read_memory", { name_or_id: gamma.id })).name, "gamma", "found by id too");
});

test("list_memories filters by type and tag, orders, pages and counts", async () => {
  const s = await server();
  const specs = [
    ["delta", "user", "#red"],
    ["alpha", "project", "#red #blue"],
    ["charlie", "user", "#blue"],
    ["bravo", "reference", ""],
  ];
  for (const [name, type, body] of specs) await s.tool("create_memory", { name, description: `About ${name}`, type, body });
  // Newest first by modification time: give each file its own time.
  specs.forEach(([name], i) => {
    const t = new Date(Date.UTC(2024, 0, 1 + i));
    fs.utimesSync(path.join(memoryDir(s.hive), `${name}.md`), t, t);
  });
  for (const [name] of specs) await s.tool("read_memory", { name_or_id: name }); // picks up the new times

  const names = (r) => r.items.map((i) => i.name);
  const cases = [
    [{}, ["bravo", "charlie", "alpha", "delta"], 4],
    [{ order_by: "name" }, ["alpha", "bravo", "charlie", "delta"], 4],
    [{ type: "user" }, ["charlie", "delta"], 2],
    [{ tag: "red" }, ["alpha", "delta"], 2],
    [{ tag: "#BLUE", order_by: "name" }, ["alpha", "charlie"], 2],
    [{ order_by: "name", limit: 2, offset: 1 }, ["bravo", "charlie"], 4],
    [{ type: "feedback" }, [], 0],
  ];
  for (const [input, expected, total] of cases) {
    const result = await s.tool("list_memories", input);
    assert.deepEqual([names(result), result.total], [expected, total], JSON.stringify(input));
  }
  const [first] = (await s.tool("list_memories", { order_by: "name", limit: 1 })).items;
  assert.deepEqual(Object.keys(first), ["id", "name", "type", "description", "updated_at", "tags"]);
  assert.deepEqual([first.tags, first.updated_at], [["red", "blue"], "2024-01-02T00:00:00.000Z"]);
});

test("search_memories ranks title matches above body matches and marks the words found", async () => {
  const s = await server({
    "deploy-pipeline.md": note({ description: "How releases reach production" }, "Steps run in CI.\n"),
    "incident-notes.md": note({ description: "Postmortems" }, "The deploy failed twice because the cache was cold; deploy again after warming.\n"),
    "cooking.md": note({ description: "Recipes" }, "Nothing about software.\n"),
    "tagged.md": note({ description: "Misc", tags: ["deploy"] }, "Unrelated words.\n"),
  });
  const { hits } = await s.tool("search_memories", { query: "deploy" });
  assert.deepEqual(hits.map((h) => h.name), ["deploy-pipeline", "tagged", "incident-notes"]);
  assert.ok(hits[0].score > hits[1].score && hits[1].score > hits[2].score);
  assert.equal(hits[2].snippet, "The <mark>deploy</mark> failed twice because the cache was cold; <mark>deploy</mark> again after warming.");
  assert.deepEqual(Object.keys(hits[0]), ["id", "name", "type", "description", "snippet", "score"]);

  const prefix = await s.tool("search_memories", { query: "warm" });
  assert.deepEqual(prefix.hits.map((h) => h.name), ["incident-notes"], "the last word matches as a prefix");
  const accents = await s.tool("search_memories", { query: "RECIPÉS" });
  assert.deepEqual(accents.hits.map((h) => h.name), ["cooking"]);
  assert.deepEqual((await s.tool("search_memories", { query: "deploy", limit: 1 })).hits.length, 1);
  assert.deepEqual((await s.tool("search_memories", { query: "zebra" })).hits, []);
});

test("update_memory changes the body or front matter keys and keeps everything else", async () => {
  const original = "---\n# keep me\nid: m-u\ntype: user\ndescription: Before\nowner: ada\n---\nOld body\n";
  const s = await server({ "upd.md": original });
  const file = path.join(memoryDir(s.hive), "upd.md");

  assert.deepEqual(await s.tool("update_memory", { name_or_id: "m-u", body: "New body\n" }), { id: "m-u", name: "upd", path: file });
  assert.equal(fs.readFileSync(file, "utf8"), original.replace("Old body", "New body"));

  await s.tool("update_memory", { name_or_id: "upd", frontmatter: { description: "After", type: "feedback", owner: null } });
  assert.equal(fs.readFileSync(file, "utf8"), "---\n# keep me\nid: m-u\ntype: feedback\ndescription: After\n---\nNew body\n");
  const doc = await s.tool("read_memory", { name_or_id: "upd" });
  assert.deepEqual([doc.type, doc.description, doc.body], ["feedback", "After", "New body\n"]);

  // An agent edits the file; an update of the front matter alone keeps the agent's text.
  fs.writeFileSync(file, "---\nid: m-u\ntype: feedback\ndescription: After\n---\nAgent text\n");
  await s.tool("update_memory", { name_or_id: "upd", frontmatter: { description: "Later" } });
  assert.equal(fs.readFileSync(file, "utf8"), "---\nid: m-u\ntype: feedback\ndescription: Later\n---\nAgent text\n");

  // A front matter that does not read is not overwritten.
  const broken = "---\ndescription: [unclosed\n---\nKeep\n";
  fs.writeFileSync(file, broken);
  await assert.rejects(s.tool("update_memory", { name_or_id: "upd", body: "x" }), (err) => err.code === -32003 && /fix the file/.test(err.message));
  assert.equal(fs.readFileSync(file, "utf8"), broken);
});

test("backlinks, orphans and suggested connections", async () => {
  const s = await server({
    "hub.md": note({ id: "m-hub", description: "Hub" }, "Links to [[spoke-a]] and [[spoke-b]].\n"),
    "spoke-a.md": note({ id: "m-a", type: "user", description: "Spoke A" }, "Back to the [[hub]] for context about caching layers.\n"),
    "spoke-b.md": note({ id: "m-b", description: "Spoke B" }, "Nothing back.\n"),
    "lonely-cache.md": note({ id: "m-l", description: "Caching layers", tags: ["perf"] }, "Caching layers and cache eviction.\n"),
    "garden.md": note({ id: "m-o", type: "user", description: "Gardening", tags: ["perf"] }, "Roses.\n"),
    "self.md": note({ id: "m-s", description: "Self" }, "Only [[self]] and [[nowhere]].\n"),
  });
  const back = await s.tool("find_backlinks", { name_or_id: "hub" });
  assert.deepEqual(back, {
    id: "m-hub",
    name: "hub",
    backlinks: [{ id: "m-a", name: "spoke-a", type: "user", snippet_around_link: "Back to the [[hub]] for context about caching layers." }],
  });
  assert.deepEqual((await s.tool("find_backlinks", { name_or_id: "lonely-cache" })).backlinks, []);

  const orphans = await s.tool("list_orphans", {});
  assert.deepEqual(orphans.orphans.map((o) => o.name), ["garden", "lonely-cache", "self"]);
  assert.deepEqual((await s.tool("list_orphans", { type: "user" })).orphans.map((o) => o.name), ["garden"]);

  const suggested = await s.tool("suggest_connections", { name_or_id: "lonely-cache" });
  assert.equal(suggested.name, "lonely-cache");
  const byName = Object.fromEntries(suggested.suggestions.map((x) => [x.name, x]));
  assert.deepEqual(Object.keys(byName).sort(), ["garden", "spoke-a"], "only notes with shared words or tags");
  assert.match(byName["spoke-a"].reason, /^similar words: (caching|layers), (caching|layers)$/);
  assert.match(byName.garden.reason, /^shares tags #perf/);
  const scores = suggested.suggestions.map((x) => x.score);
  assert.deepEqual(scores, [...scores].sort((a, b) => b - a), "best first");
  for (const x of suggested.suggestions) assert.ok(x.score > 0 && x.score <= 1, `${x.name} ${x.score}`);
  const fromHub = await s.tool("suggest_connections", { name_or_id: "hub", top_n: 50 });
  assert.ok(!fromHub.suggestions.some((x) => ["spoke-a", "spoke-b", "hub"].includes(x.name)), "linked notes are not suggested");
  assert.equal((await s.tool("suggest_connections", { name_or_id: "lonely-cache", top_n: 1 })).suggestions.length, 1);
});

test("hub_status counts files, tags and links and says the folder is followed", async () => {
  const s = await server({
    "a.md": "[[b]] [[c]] [[gone]] #x #y\n",
    "b.md": "#x\n",
    "c.md": "plain\n",
  });
  const status = await s.tool("hub_status", {});
  assert.deepEqual(
    { ...status, version: typeof status.version, mcp_sdk_version: typeof status.mcp_sdk_version },
    {
      file_count: 3,
      tag_count: 2,
      link_count: 3,
      broken_links: 1,
      fts_count: 3,
      watcher_alive: true,
      embeddings_provider: "none",
      version: "string",
      mcp_sdk_version: "string",
      schema_version: 1,
    },
  );
  assert.match(status.mcp_sdk_version, /^\d+\.\d+\.\d+/);
});
