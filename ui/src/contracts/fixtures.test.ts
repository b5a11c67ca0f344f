// The fixtures in ./fixtures are written byte for byte by the backend's own record
// writers (tests/contracts); here the page's schemas read them. A member renamed,
// dropped or retyped on either side fails one of the two.
import { describe, expect, it, vi } from "vitest";
import { z } from "./zodSetup";
import { BookmarkSchema, DetectedShellSchema, FolderValidationSchema, HiveRecordSchema } from "./hives";
import { readList } from "./listReading";
import { CliDetectionSchema, CliRegistryEntrySchema, CliRegistryFileSchema } from "./cliRegistry";
import { BookmarkWithMetaSchema, LayoutPresetSchema, RecentFileSchema, RecentHiveSchema, RecentLayoutSchema } from "./recents";
import { KeybindingListSchema } from "./keybinding";
import { RoomPresetSchema } from "./roomPresets";
import { WorkerSlotSchema } from "./workers";
import { DirectorySnapshotSchema, FsChangeEventSchema, FsErrorPayloadSchema, parseDirEntries } from "./fs";
import {
  CloneProgressSchema, DiffPrefsSchema, GitBlameLineSchema, GitBranchesSchema, GitDiffSchema, GitErrorPayloadSchema,
  GitLogSchema, GitStatusSchema, SourceControlPrefsSchema, gitErrorOf,
} from "./git";
import { DatabaseSetAsideNoticeSchema, PingResultSchema } from "./shell";
import { EditorOpenAtSchema, EditorStateSchema, EditorTabSchema, FileTreeStateSchema } from "./editor";
import { GotoDefinitionResultSchema, OutlineResultSchema, TsErrorPayloadSchema } from "./codeNav";
import {
  MEMORY_EVENTS, MEMORY_TOOLS, McpCallResultSchema, MemoryBulkIndexedEventSchema, MemoryChangeEventSchema,
  GraphLayoutPointSchema, SupervisorStatusSchema, type MemoryToolName,
} from "./memory";
import { SearchDoneSchema, SearchErrorPayloadSchema, SearchHitSchema, SearchStartedSchema, SearchStateSchema } from "./search";
import { TaskSchema } from "../tasks/schemas";
import { TaskAttachmentSchema } from "../tasks/attachmentsApi";

const fixtureTexts = import.meta.glob("./fixtures/*.json", { query: "?raw", import: "default", eager: true }) as Record<string, string>;

function fixture(name: string): unknown {
  const text = fixtureTexts[`./fixtures/${name}`];
  if (text === undefined) throw new Error(`no fixture ${name}`);
  return JSON.parse(text);
}

/** Paths of members present in `raw` that the parsed value no longer has. */
function droppedMembers(raw: unknown, parsed: unknown, path = ""): string[] {
  if (Array.isArray(raw) && Array.isArray(parsed)) return raw.flatMap((r, i) => droppedMembers(r, parsed[i], `${path}[${i}]`));
  if (typeof raw !== "object" || raw === null || typeof parsed !== "object" || parsed === null) return [];
  return Object.entries(raw).flatMap(([key, value]) =>
    key in parsed ? droppedMembers(value, (parsed as Record<string, unknown>)[key], `${path}.${key}`) : [`${path}.${key}`],
  );
}

const list = <T extends z.ZodType>(schema: T) => z.array(schema);

// The page's contract schemas: they must take every member the backend writes, with its
// value unchanged, except the members the page deliberately ignores.
describe.each([
  ["hive-list.json", list(HiveRecordSchema), []],
  ["detected-shells.json", list(DetectedShellSchema), []],
  ["bookmarks.json", list(BookmarkSchema), []],
  ["bookmarks-with-meta.json", list(BookmarkWithMetaSchema), []],
  ["recent-hives.json", list(RecentHiveSchema), []],
  ["recent-files.json", list(RecentFileSchema), []],
  ["folder-validations.json", list(FolderValidationSchema), []],
  ["layout-presets.json", list(LayoutPresetSchema), []],
  ["recent-layouts.json", list(RecentLayoutSchema), []],
  ["room-presets.json", list(RoomPresetSchema), ["[0].created_at", "[1].created_at"]],
  ["clone-progress.json", CloneProgressSchema, []],
  ["worker-slots.json", list(WorkerSlotSchema), []],
  ["cli-detections.json", list(CliDetectionSchema), []],
  ["cli-registry.json", CliRegistryFileSchema, []],
  ["fs-changes.json", list(FsChangeEventSchema), []],
  ["dir-snapshot.json", DirectorySnapshotSchema, []],
  ["git-status.json", GitStatusSchema, []],
  ["git-diff.json", GitDiffSchema, []],
  ["git-log.json", GitLogSchema, []],
  ["git-branches.json", GitBranchesSchema, []],
  ["git-blame.json", GitBlameLineSchema, []],
  ["diff-prefs.json", DiffPrefsSchema, []],
  ["source-control-prefs.json", list(SourceControlPrefsSchema), []],
  ["ping.json", PingResultSchema, []],
  ["editor-state.json", EditorStateSchema, []],
  ["editor-tabs.json", list(EditorTabSchema), []],
  ["file-tree-state.json", list(FileTreeStateSchema), []],
  ["editor-open-at.json", EditorOpenAtSchema, []],
  ["database-set-aside-notices.json", list(DatabaseSetAsideNoticeSchema), []],
  ["fs-errors.json", list(FsErrorPayloadSchema), []],
  ["ts-errors.json", list(TsErrorPayloadSchema), []],
  ["outline-result.json", OutlineResultSchema, []],
  ["search-hits.json", list(SearchHitSchema), []],
  ["search-done.json", list(SearchDoneSchema), []],
  ["search-started.json", SearchStartedSchema, []],
  ["search-errors.json", list(SearchErrorPayloadSchema), []],
  ["search-state.json", SearchStateSchema, []],
  ["goto-definitions.json", list(GotoDefinitionResultSchema), []],
  ["keybindings.json", KeybindingListSchema, []],
  ["mcp-call-results.json", list(McpCallResultSchema), []],
  ["memory-subprocess-failed.json", SupervisorStatusSchema, []],
  ["graph-layout-points.json", list(GraphLayoutPointSchema), []],
] as [string, z.ZodType, string[]][])("%s", (file, schema, ignored) => {
  it("is read whole, keeping every member the page knows", () => {
    const raw = fixture(file);
    const parsed = schema.parse(raw);
    expect(droppedMembers(raw, parsed)).toEqual(ignored);
    if (ignored.length === 0) expect(parsed).toEqual(raw);
  });
});

// Schemas kept by the areas that use them: the backend's records must pass them, and
// what they keep must be what the backend wrote.
describe.each([
  ["tasks.json", list(TaskSchema)],
  ["task-attachments.json", list(TaskAttachmentSchema)],
] as [string, z.ZodType][])("%s, read by its area's schema", (file, schema) => {
  it("passes and keeps the backend's values", () => {
    const raw = fixture(file);
    const parsed = schema.parse(raw);
    expect(raw).toMatchObject(parsed as object);
  });
});

describe("other readers of the backend's records", () => {
  it("read the hive list, the directory listing and each of the registry's entries", () => {
    const hives = fixture("hive-list.json") as unknown[];
    expect(readList(HiveRecordSchema, hives, { area: "hives", command: "hive_list" })).toHaveLength(hives.length);
    expect(parseDirEntries(fixture("dir-entries.json"))).toEqual(fixture("dir-entries.json"));
    expect(() => parseDirEntries({})).toThrow("fs_read_dir: expected an array");
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const socket = { name: "s", path: "/s", kind: "socket" };
    expect(parseDirEntries([socket, { name: "x", path: "/x", kind: "file" }], "fs_read_dir_recursive")).toEqual([{ name: "x", path: "/x", kind: "file" }]);
    expect(log).toHaveBeenCalledWith("[files] fs_read_dir_recursive element 0 left out:", expect.anything());
    log.mockRestore();
    const registry = fixture("cli-registry.json") as { schema_version?: unknown; entries: unknown[] };
    expect(registry.entries).toHaveLength(7);
    for (const entry of registry.entries) expect(entry).toMatchObject(CliRegistryEntrySchema.parse(entry));
  });

  it("take every git failure but the time-out, which reaches the panel as its code alone", () => {
    const payloads = fixture("git-errors.json") as { code: string }[];
    expect(payloads.filter((p) => !GitErrorPayloadSchema.safeParse(p).success).map((p) => p.code)).toEqual(["timeout"]);
    expect(payloads.map(gitErrorOf)).toContainEqual({ code: "timeout" });
    expect(payloads.map(gitErrorOf)).toContainEqual({ code: "other", message: "index locked" });
  });
});

// Written by the memory server's own tests (memory-server/test/contracts.test.js)
// from its real answers on a fixed hive.
describe("the memory server's tool answers and events", () => {
  const tools = fixture("memory-tools.json") as Record<MemoryToolName, { input: unknown; result: unknown }>;

  it.each(Object.keys(MEMORY_TOOLS) as MemoryToolName[])("%s: the input is accepted and the result read whole", (tool) => {
    const { input, result } = tools[tool];
    expect(MEMORY_TOOLS[tool].input.parse(input)).toEqual(input);
    const parsed = MEMORY_TOOLS[tool].result.parse(result);
    // create_memory's answer also names the new file, which the page does not read.
    expect(droppedMembers(result, parsed)).toEqual(tool === "create_memory" ? [".path"] : []);
  });

  it("sends each change with a payload the page reads, under the page's event names", () => {
    const events = fixture("memory-events.json") as { event: string; payload: unknown }[];
    const pageName: Record<string, string> = {
      "memory.indexed": MEMORY_EVENTS.indexed,
      "memory.deleted": MEMORY_EVENTS.deleted,
      "memory.bulk_indexed": MEMORY_EVENTS.bulkIndexed,
    };
    expect(events.map((e) => pageName[e.event])).toEqual([
      "memory:bulk_indexed", "memory:indexed", "memory:indexed", "memory:deleted",
    ]);
    for (const { event, payload } of events) {
      const schema = event === "memory.bulk_indexed" ? MemoryBulkIndexedEventSchema : MemoryChangeEventSchema;
      expect(schema.parse(payload)).toEqual(payload);
    }
  });
});
