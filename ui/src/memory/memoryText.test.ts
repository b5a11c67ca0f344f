import { describe, expect, it } from "vitest";
import { isValidSlug, relativeTime, slugFromName, snippetParts } from "./memoryText";

describe("slugs from names", () => {
  it.each([
    ["  Vidov Architecture!  ", "vidov-architecture"],
    ["Auth -- Flow", "auth-flow"],
    ["Ünïcode café", "n-code-caf"],
    ["already-kebab", "already-kebab"],
    ["!!!", ""],
    ["release 2.0 notes", "release-2-0-notes"],
  ])("%j gives %j", (name, slug) => {
    expect(slugFromName(name)).toBe(slug);
  });

  it.each([
    ["auth-flow", true],
    ["a".repeat(80), true],
    ["a".repeat(81), false],
    ["Auth", false],
    ["a--b", false],
    ["", false],
  ])("%j is a valid slug: %s", (slug, valid) => {
    expect(isValidSlug(slug)).toBe(valid);
  });
});

describe("relative times", () => {
  const now = Date.parse("2026-03-01T12:00:00Z");
  const ago = (seconds: number) => new Date(now - seconds * 1000).toISOString();
  it.each([
    [ago(30), "just now"],
    [ago(90), "2m ago"],
    [ago(3 * 3600), "3h ago"],
    [ago(5 * 86400), "5d ago"],
    [ago(45 * 86400), "2026-01-15"],
  ])("%s reads %s", (at, text) => {
    expect(relativeTime(at, now)).toBe(text);
  });
});

describe("search snippets", () => {
  it.each([
    ["plain <mark>hit</mark> text", [["plain ", false], ["hit", true], [" text", false]]],
    ['<MARK class="x">a</Mark>', [["a", true]]],
    ['<script>alert(1)</script><img src=x onerror="alert(2)">b', [["alert(1)b", false]]],
    ["1 < 2 & \"q\" 'x'", [["1 < 2 & \"q\" 'x'", false]]],
  ])("%j", (snippet, parts) => {
    expect(snippetParts(snippet).map((p) => [p.text, p.marked])).toEqual(parts);
  });
});
