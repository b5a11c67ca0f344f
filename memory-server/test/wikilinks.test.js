import { test } from "node:test";
import assert from "node:assert/strict";
import { parseWikilinks } from "../src/wikilinks.js";

const slugs = (text) => parseWikilinks(text).links.map((l) => l.target_slug);
const tags = (text) => parseWikilinks(text).tags.map((t) => t.tag);

test("links: what counts as a link and how its target is named", () => {
  const cases = [
    ["see [[Auth  Flow]] and [[tokens|the tokens]]", ["auth-flow", "tokens"]],
    ["escaped \\[[not-a-link]] but [[real]]", ["real"]],
    ["blank [[ |alias]] target and [[a[b]] bracket", []],
    ["across\n[[two\nlines]] no", []],
    ["inline `[[code]]` and <!-- [[hidden]] --> [[shown]]", ["shown"]],
    ["```\n[[fenced]]\n```\n[[after]]", ["after"]],
    ["~~~\n[[fenced]]\n```\n[[still-fenced]]\n~~~\n[[after]]", ["after"]],
    ["```\nunclosed [[fence]]", []],
    ["<!-- unclosed [[comment]]", []],
  ];
  for (const [text, expected] of cases) assert.deepEqual(slugs(text), expected, text);
});

test("links keep their span in the original text and their alias", () => {
  const text = "é `x` [[Target|Shown name ]] end";
  const [link] = parseWikilinks(text, (slug) => (slug === "target" ? "m-1" : null)).links;
  assert.equal(text.slice(link.position_start, link.position_end), "[[Target|Shown name ]]");
  assert.deepEqual(
    { raw: link.raw, resolved_id: link.resolved_id, broken: link.broken, alias: link.alias },
    { raw: "[[Target|Shown name ]]", resolved_id: "m-1", broken: false, alias: "Shown name" },
  );
  assert.equal(parseWikilinks("[[nowhere]]").links[0].broken, true);
});

test("tags: lower-case words behind # at a word boundary", () => {
  const cases = [
    ["#auth and (#login-flow) #v2", ["auth", "login-flow", "v2"]],
    ["# Heading and ## another", []],
    ["mail#tag path/#tag `#code` #Upper", []],
    ["#trailing- dash and #x", ["trailing", "x"]],
    ["#café is not cut to #caf", ["caf"]],
    ["```\n#fenced\n```\n#open", ["open"]],
  ];
  for (const [text, expected] of cases) assert.deepEqual(tags(text), expected, text);
});
