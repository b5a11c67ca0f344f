import { test } from "node:test";
import assert from "node:assert/strict";
import { formatNote, noteDocument, parseNote, patchDocument } from "../src/note-file.js";

test("front matter round trip keeps what it does not change, comments included", () => {
  const text = [
    "---",
    "# written by hand",
    "id: m-1",
    "type: project",
    "description: Old words",
    "tags: [auth, login]",
    "owner: { team: core, since: 2023 }",
    "---",
    "Body [[link]]",
    "",
  ].join("\n");
  const parsed = parseNote(text);
  assert.deepEqual(parsed.frontmatter, {
    id: "m-1",
    type: "project",
    description: "Old words",
    tags: ["auth", "login"],
    owner: { team: "core", since: 2023 },
  });
  assert.equal(parsed.body, "Body [[link]]\n");

  const patched = formatNote(patchDocument(noteDocument(text), { description: "New words", tags: null, extra: [1, "two"] }), parsed.body);
  const again = parseNote(patched);
  assert.deepEqual(again.frontmatter, {
    id: "m-1",
    type: "project",
    description: "New words",
    owner: { team: "core", since: 2023 },
    extra: [1, "two"],
  });
  assert.match(patched, /^---\n# written by hand\n/);
  assert.equal(again.body, parsed.body);
});

test("notes without front matter, with an empty one, and with one that does not read", () => {
  const cases = [
    ["Just text\n", {}, "Just text\n", null],
    ["---\n---\nBody", {}, "Body", null],
    ["--- not a fence\nBody", {}, "--- not a fence\nBody", null],
    ["---\nno closing fence\n", {}, "---\nno closing fence\n", null],
    ["---\nkey: [unclosed\n---\nBody", {}, "Body", "error"],
    ["---\n- a list\n---\nBody", {}, "Body", "error"],
    ["---\r\nid: x\r\n---\r\nBody", { id: "x" }, "Body", null],
  ];
  for (const [text, front, body, error] of cases) {
    const parsed = parseNote(text);
    assert.deepEqual(parsed.frontmatter, front, text);
    assert.equal(parsed.body, body, text);
    assert.equal(parsed.frontError === null ? null : "error", error, text);
  }
});
