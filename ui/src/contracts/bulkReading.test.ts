// The big answers are taken as they are only when the schema would hand back the same
// value: the backend's own records (its fixtures) take that road, and every answer that
// differs from them in a way the schema cares about ends exactly as the schema ends it.
import { describe, expect, it, vi } from "vitest";
import gitDiffText from "./fixtures/git-diff.json?raw";
import gitStatusText from "./fixtures/git-status.json?raw";
import dirEntriesText from "./fixtures/dir-entries.json?raw";
import { DirEntrySchema, parseDirEntries } from "./fs";
import { GitDiffSchema, GitStatusSchema, readGitDiff, readGitStatus } from "./git";
import searchHitsText from "./fixtures/search-hits.json?raw";
import { readSearchHit, SearchHitSchema } from "./search";
import type { z } from "./zodSetup";

type Edit = (value: any) => void;

/** What the schema makes of `value`: its output, or the fact that it refuses it. */
function bySchema(schema: z.ZodType, value: unknown): { ok: true; value: unknown } | { ok: false } {
  const parsed = schema.safeParse(value);
  return parsed.success ? { ok: true, value: parsed.data } : { ok: false };
}

function byReader(read: (value: unknown) => unknown, value: unknown): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: read(value) };
  } catch {
    return { ok: false };
  }
}

describe.each([
  {
    answer: "git_diff",
    text: gitDiffText,
    schema: GitDiffSchema,
    read: readGitDiff,
    edits: [
      ["a line with a key the record does not have", (d) => (d.files[0].hunks[0].lines[1].extra = 1)],
      ["a line of an unknown kind", (d) => (d.files[0].hunks[0].lines[0].kind = "mod")],
      ["a line whose content is a number", (d) => (d.files[0].hunks[0].lines[2].content = 7)],
      ["a line without content", (d) => delete d.files[0].hunks[0].lines[3].content],
      ["a line that is null", (d) => (d.files[0].hunks[0].lines[0] = null)],
      ["a hunk start given as text", (d) => (d.files[0].hunks[0].old_start = "3")],
      ["a hunk without lines", (d) => delete d.files[0].hunks[0].lines],
      ["a file without its binary flag", (d) => delete d.files[1].binary],
      ["a file whose old path is left out", (d) => delete d.files[0].old_path],
      ["a file of an unknown status", (d) => (d.files[2].status = "gone")],
      ["files that are not a list", (d) => (d.files = {})],
      ["an answer with a member more", (d) => (d.more = true)],
    ] as [string, Edit][],
  },
  {
    answer: "git_status",
    text: gitStatusText,
    schema: GitStatusSchema,
    read: readGitStatus,
    edits: [
      ["an entry whose old path is null", (s) => (s.changes[0].old_path = null)],
      ["an entry with a key the record does not have", (s) => (s.staged[0].score = 90)],
      ["an entry of an unknown status", (s) => (s.untracked[0].status = "ignored")],
      ["an entry without its path", (s) => delete s.changes[1].path],
      ["a group left out", (s) => delete s.staged],
      ["a group that is not a list", (s) => (s.untracked = "notes.md")],
    ] as [string, Edit][],
  },
  {
    answer: "rg:hit",
    text: JSON.stringify(JSON.parse(searchHitsText)[0]),
    schema: SearchHitSchema,
    read: readSearchHit,
    edits: [
      ["a hit with a member more", (h) => (h.score = 1)],
      ["line 0", (h) => (h.line = 0)],
      ["a column of 1.5", (h) => (h.column = 1.5)],
      ["a line given as text", (h) => (h.line = "10")],
      ["no file", (h) => delete h.file],
      ["a match with a member more", (h) => (h.matches[0].kind = "regex")],
      ["a match starting before 0", (h) => (h.matches[1].start = -1)],
      ["a match without its end", (h) => delete h.matches[0].end],
      ["matches that are not a list", (h) => (h.matches = { start: 0, end: 1 })],
      ["a context line that is a number", (h) => (h.contextBefore[1] = 3)],
      ["no context after", (h) => delete h.contextAfter],
      ["a line past the safe integers", (h) => (h.line = 2 ** 60)],
    ] as [string, Edit][],
  },
])("$answer", ({ text, schema, read, edits }) => {
  it("takes the backend's own record as it is, equal to what the schema makes of it", () => {
    const raw = JSON.parse(text);
    const read1 = read(raw);
    expect(read1).toBe(raw);
    expect(read1).toEqual(schema.parse(JSON.parse(text)));
  });

  it.each(edits)("with %s ends as the schema ends it", (_, edit) => {
    const changed = JSON.parse(text);
    edit(changed);
    const expected = bySchema(schema, structuredClone(changed));
    expect(byReader(read, changed)).toEqual(expected);
  });
});

describe("fs_read_dir listings", () => {
  it("keeps well-formed entries as they are and still leaves out the ones the schema refuses", () => {
    const raw = JSON.parse(dirEntriesText);
    raw.push({ name: "sock", path: "/home/ada/bees/sock", kind: "socket", size: null, mtime: null });
    raw.push({ name: "extra", path: "/home/ada/bees/extra", kind: "file", size: 1, mtime: 2, mode: 420 });
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const entries = parseDirEntries(raw);
    expect(entries).toHaveLength(raw.length - 1);
    expect(entries[0]).toBe(raw[0]);
    expect(entries.slice(0, 3)).toEqual(JSON.parse(dirEntriesText).map((e: unknown) => DirEntrySchema.parse(e)));
    // The extra member goes the schema's way: stripped, not kept.
    expect(entries.at(-1)).toEqual({ name: "extra", path: "/home/ada/bees/extra", kind: "file", size: 1, mtime: 2 });
    expect(logged).toHaveBeenCalledTimes(1);
  });
});
