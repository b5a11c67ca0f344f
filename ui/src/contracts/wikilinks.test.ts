import { describe, expect, it } from "vitest";
import { parseWikilinks } from "./wikilinks";

const ids: Record<string, string> = { "vidov-architecture": "m-1", "auth-flow": "m-2" };
const resolve = (slug: string) => ids[slug] ?? null;

describe("wikilinks", () => {
  it.each([
    ["[[Vidov Architecture]]", [["vidov-architecture", "m-1", undefined]]],
    ["see [[auth-flow|the flow ]] and [[missing]]", [["auth-flow", "m-2", "the flow"], ["missing", null, undefined]]],
    ["[[  Auth \t Flow ]]", [["auth-flow", "m-2", undefined]]],
    ["\\[[auth-flow]] escaped", []],
    ["[[ |alias]] blank target", []],
    ["`[[auth-flow]]` inline code", []],
    ["```\n[[auth-flow]]\n```\nafter [[missing]]", [["missing", null, undefined]]],
    ["~~~\n[[auth-flow]]\n```\nstill fenced [[missing]]", []],
    ["<!-- [[auth-flow]] -->", []],
    ["[[a\nb]] [[a[b]]", []],
  ])("%j", (text, expected) => {
    expect(parseWikilinks(text, resolve).links.map((l) => [l.target_slug, l.resolved_id, l.alias])).toEqual(expected);
  });

  it("gives the span of the whole link in the original text, after blanked code", () => {
    const text = "`x` é [[Auth Flow]]";
    const [link] = parseWikilinks(text, resolve).links;
    expect(link).toMatchObject({ raw: "[[Auth Flow]]", broken: false, position_start: 6, position_end: 19 });
    expect(text.slice(link?.position_start, link?.position_end)).toBe("[[Auth Flow]]");
  });
});

describe("tags", () => {
  it.each([
    ["#auth and #two-words", ["auth", "two-words"]],
    ["a#b path/#c `#d` #-x #Upper", []],
    ["end #trail- ", ["trail"]],
    ["(#x) #9lives", ["x", "9lives"]],
  ])("%j", (text, tags) => {
    expect(parseWikilinks(text).tags.map((t) => t.tag)).toEqual(tags);
  });
});
