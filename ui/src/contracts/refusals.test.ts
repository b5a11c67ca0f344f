// What the page's schemas refuse, and the defaults they fill in, where the backend
// would accept or write something else.
import { describe, expect, it } from "vitest";
import type { z } from "./zodSetup";
import { CreateHiveInputSchema, DetectedShellSchema, HiveRecordSchema, UpdateHiveInputSchema } from "./hives";
import { RoomPresetsFileSchema } from "./roomPresets";
import { WorkerSpawnConfigSchema } from "./workers";
import { CreateTaskInputSchema, ReorderTaskInputSchema, UpdateTaskInputSchema, UploadTaskAttachmentInputSchema } from "./tasks";
import { DirEntrySchema, FsErrorPayloadSchema, SnapshotEntrySchema } from "./fs";
import { CloneProgressSchema, DiffPrefsSchema, GitStatusEntrySchema, GitUrlSchema } from "./git";
import { GotoDefinitionResultSchema, OutlineItemSchema, OutlineResultSchema } from "./codeNav";
import { StoredGridLayoutSchema } from "./paneGrid";
import { AcceptanceCriterionSchema, TaskSchema } from "../tasks/schemas";

const hive = {
  id: "h", name: "Bees", path: "/p", color: "jade", layout_json: null, current_room_preset: null, shell_path: null,
  created_at: 1, updated_at: 2, archived_at: null,
};
const task = { id: "t", title: "Do it", status: "backlog", position: 1, created_at: 5 };
const outlineItem = { kind: "function", name: "main", line: 1, column: 1, end_line: 3 };
const grid = { grid: { root: {}, height: 10, width: 20, orientation: "HORIZONTAL" }, panels: {} };
const preset = {
  id: "p", name: "P", description: "D", layout_json: { version: 1, root: { type: "pane", widget: "terminal", id: "a" } },
  default_cli_distribution: [{ cli_id: "claude", count: 1 }], queen_mode: "standby", is_builtin: true,
};

describe("refused", () => {
  it.each([
    ["a hive in a colour outside the set", HiveRecordSchema, { ...hive, color: "blue" }],
    ["a hive colour with five hex digits", HiveRecordSchema, { ...hive, color: "#12345" }],
    ["a new hive named with 101 characters", CreateHiveInputSchema, { name: "a".repeat(101), path: "/p", color: "jade" }],
    ["a new hive with an empty id", CreateHiveInputSchema, { id: "", name: "a", path: "/p", color: "jade" }],
    ["a hive update that nulls the name", UpdateHiveInputSchema, { id: "h", name: null }],
    ["a shell of an unknown kind", DetectedShellSchema, { path: "/bin/tcsh", label: "tcsh", kind: "tcsh", is_default: false, login_args: [] }],
    ["a shell without a path", DetectedShellSchema, { path: "", label: "sh", kind: "sh", is_default: false, login_args: [] }],
    ["a presets file of three presets", RoomPresetsFileSchema, { schema_version: 1, presets: [preset, preset, preset] }],
    ["a presets file of version 2", RoomPresetsFileSchema, { schema_version: 2, presets: [preset, preset, preset, preset] }],
    ["a spawn config without a CLI", WorkerSpawnConfigSchema, { cli_id: "" }],
    ["a task whose description is null", TaskSchema, { ...task, description: null }],
    ["a checklist item without text", AcceptanceCriterionSchema, { text: "" }],
    ["a new task with an empty title", CreateTaskInputSchema, { title: "" }],
    ["a new task with a 201-character title", CreateTaskInputSchema, { title: "x".repeat(201) }],
    ["a new task with an empty checklist item", CreateTaskInputSchema, { title: "x", acceptance_criteria: [{ text: "" }] }],
    ["a task update without an id", UpdateTaskInputSchema, { title: "x" }],
    ["a task moved to an unknown column", ReorderTaskInputSchema, { task_id: "t", new_status: "doing", new_position: 1 }],
    ["an upload with a 128-character media type", UploadTaskAttachmentInputSchema, { task_id: "t", filename: "a", mime_type: "a".repeat(128), data_base64: "AA==" }],
    ["an upload with a 256-character file name", UploadTaskAttachmentInputSchema, { task_id: "t", filename: "a".repeat(256), mime_type: "text/plain", data_base64: "AA==" }],
    ["an empty upload", UploadTaskAttachmentInputSchema, { task_id: "t", filename: "a", mime_type: "text/plain", data_base64: "" }],
    ["a directory entry of another kind", DirEntrySchema, { name: "s", path: "/s", kind: "socket" }],
    ["a snapshot entry of negative size", SnapshotEntrySchema, { path: "a", content: null, size: -1, truncated: false }],
    ["a file-error code the backend does not have", FsErrorPayloadSchema, { code: "timeout" }],
    ["a renamed file whose old path is null", GitStatusEntrySchema, { path: "a", status: "renamed", old_path: null }],
    ["clone progress with a fraction", CloneProgressSchema, { received_objects: 1.5, total_objects: 2, received_bytes: 3 }],
    ["a diff layout outside the two", DiffPrefsSchema, { hive_id: "h", layout: "stacked" }],
    ["an outline item on line 0", OutlineItemSchema, { ...outlineItem, line: 0 }],
    ["an outline item whose detail is null", OutlineItemSchema, { ...outlineItem, detail: null }],
    ["an outline item of an unknown kind", OutlineItemSchema, { ...outlineItem, kind: "macro" }],
    ["an outline that took negative time", OutlineResultSchema, { file: "a", language: "ts", items: [], parsed_ms: -1 }],
    ["a definition found without its place", GotoDefinitionResultSchema, { outcome: "found", name: "a", kind: "function" }],
    ["a definition outcome outside the four", GotoDefinitionResultSchema, { outcome: "ambiguous" }],
    ["a stored grid whose size is text", StoredGridLayoutSchema, { ...grid, grid: { ...grid.grid, width: "20" } }],
    ["a stored grid without a root", StoredGridLayoutSchema, { ...grid, grid: { height: 10, width: 20, orientation: "VERTICAL" } }],
    ["a stored grid whose panels are a list", StoredGridLayoutSchema, { ...grid, panels: [] }],
  ] as [string, z.ZodType, unknown][])("%s", (_, schema, value) => {
    expect(schema.safeParse(value).success).toBe(false);
  });
});

describe("defaults fill only absent members", () => {
  it.each([
    ["a hive without a current task", HiveRecordSchema, hive, { current_task_id: null }],
    ["a task without lists or priority", TaskSchema, task, { tags: [], deps: [], acceptance_criteria: [], priority: "medium", description: "", hive_id: null }],
    ["a checklist item without done", AcceptanceCriterionSchema, { text: "a" }, { done: false }],
    ["a new task with a title only", CreateTaskInputSchema, { title: "a" }, { status: "backlog", priority: "medium", tags: [], deps: [], acceptance_criteria: [], description: "" }],
    ["a stored grid with its optional parts", StoredGridLayoutSchema, { ...grid, activeGroup: "1", floatingGroups: [], popoutGroups: [] }, { activeGroup: "1" }],
  ] as [string, z.ZodType, unknown, object][])("%s", (_, schema, value, expected) => {
    expect(schema.parse(value)).toMatchObject(expected);
  });
});

describe("Git addresses", () => {
  it.each([
    ["https://github.com/a/b.git", true],
    ["HTTPS://example.org/repo", true],
    ["git@github.com:a/b.git", true],
    ["ssh://git@host/repo", true],
    ["http://example.org/repo", false],
    ["git@host", false],
    ["", false],
  ])("%s", (url, ok) => {
    const result = GitUrlSchema.safeParse(url);
    expect(result.success).toBe(ok);
    if (!ok && url) expect(result.error?.issues[0]?.message).toBe("Not a valid Git URL");
  });
});
