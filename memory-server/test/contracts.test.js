// Every tool's answer and every event of the real server, on a fixed hive, compared
// with the fixtures that the page's schemas read (ui/src/contracts/fixtures). A
// member renamed or retyped on either side fails one of the two tests.
// After a deliberate change: QUELLORN_WRITE_FIXTURES=1 npm test, then commit them.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { memoryDir, serversClosedAfter, until } from "./mcp-process.js";

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "ui", "src", "contracts", "fixtures");
const server = serversClosedAfter(after);

/** The answers with what differs from run to run made fixed. */
function stable(value, hive) {
  return JSON.parse(
    JSON.stringify(value)
      .replaceAll(hive, "/home/ada/bees")
      .replace(/"m-[0-9a-f]{16}"/g, '"m-0000000000000001"')
      .replace(/"(updated_at|created_at)":"[^"]*"/g, '"$1":"2024-05-01T12:00:00.000Z"')
      .replace(/"(mcp_sdk_)?version":"[^"]*"/g, (_, sdk) => `"${sdk ?? ""}version":"x.y.z"`),
  );
}

function compare(file, produced) {
  const target = path.join(FIXTURES, file);
  const text = JSON.stringify(produced, null, 2) + "\n";
  if (process.env.QUELLORN_WRITE_FIXTURES) {
    fs.writeFileSync(target, text);
    return;
  }
  assert.equal(text, fs.readFileSync(target, "utf8"), `${file} differs from what the server answers`);
}

test("tool answers and events match the page's fixtures", async () => {
  const s = await server({
    "auth-flow.md": "---\nid: m-auth\ntype: reference\ndescription: How sign-in works\ntags: [auth]\n---\nUses [[tokens]] and [[nowhere]]. #login\n",
    "tokens.md": "---\nid: m-tokens\ndescription: Session tokens\n---\nKept in the keyring. See [[auth-flow]].\n",
    "loner.md": "---\nid: m-loner\ntype: user\ndescription: Alone with tokens\n---\nTokens everywhere.\n",
  });
  const calls = [
    ["list_memories", { order_by: "name", limit: 10 }],
    ["search_memories", { query: "tokens", limit: 5 }],
    ["read_memory", { name_or_id: "auth-flow" }],
    ["update_memory", { name_or_id: "m-tokens", frontmatter: { description: "Session tokens, kept safe" } }],
    ["find_backlinks", { name_or_id: "tokens" }],
    ["list_orphans", {}],
    ["suggest_connections", { name_or_id: "loner", top_n: 3 }],
    ["create_memory", { name: "new-note", description: "Fresh", type: "project", body: "Links [[loner]]." }],
    ["hub_status", {}],
  ];
  const answers = {};
  for (const [tool, input] of calls) {
    if (tool === "read_memory" || tool === "list_memories") {
      // Re-read with the fixed times, as a file changed on disk would be.
        }
    answers[tool] = { input, result: await s.tool(tool, input) };
  }
  const { id } = answers.create_memory.result;
  await s.event((e) => e.event === "memory.indexed" && e.payload.id === id, "the new note's event");
  fs.rmSync(path.join(memoryDir(s.hive), "new-note.md"));
  await s.event((e) => e.event === "memory.deleted", "the deletion");
  await until(() => s.events.length >= 4, "all events");

  compare("memory-tools.json", stable(answers, s.hive));
  compare("memory-events.json", stable(s.events, s.hive));
});
