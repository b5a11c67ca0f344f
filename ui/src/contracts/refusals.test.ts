// What the page's schemas refuse, and the defaults they fill in, where the backend
// would accept or write something else.
import { describe, expect, it } from "vitest";
import type { z } from "./zodSetup";
import { CreateHiveInputSchema, DetectedShellSchema, HiveRecordSchema, UpdateHiveInputSchema } from "./hives";
import { RoomPresetSchema, RoomPresetsFileSchema } from "./roomPresets";
import { CliDetectionSchema } from "./cliRegistry";
import { LayoutTreeSchema } from "./layoutTree";
import { BookmarkWithMetaSchema, RecentHiveSchema } from "./recents";
import { WizardDraftSchema } from "./wizardDraft";
import { WorkerSpawnConfigSchema } from "./workers";
import {
  AcceptanceCriterionSchema, CreateTaskInputSchema, ReorderTaskInputSchema, TaskAttachmentSchema, TaskSchema, UpdateTaskInputSchema,
  UploadTaskAttachmentInputSchema,
} from "./tasks";
import { DirEntrySchema, FsErrorPayloadSchema, SnapshotEntrySchema } from "./fs";
import { CloneProgressSchema, DiffPrefsSchema, GitStatusEntrySchema, GitUrlSchema } from "./git";
import { GotoDefinitionResultSchema, OutlineItemSchema, OutlineResultSchema } from "./codeNav";
import { StoredGridLayoutSchema } from "./paneGrid";

const hive = {
  id: "h", name: "Bees", path: "/p", color: "jade", layout_json: null, current_room_preset: null, shell_path: null,
  created_at: 1, updated_at: 2, archived_at: null,
};
const task = { id: "t", title: "Do it", status: "backlog", position: 1, created_at: 5 };
const attachment = { id: "a", task_id: "t", filename: "f.txt", mime_type: "text/plain", size_bytes: 0, uploaded_at: 9 };
const emoji = (n: number) => "🐝".repeat(n);
const outlineItem = { kind: "function", name: "main", line: 1, column: 1, end_line: 3 };
const detection = {
  cli_id: "claude", display_name: "Claude", status: "installed", binary_path: "/bin/claude", version: "1.0.0", source: "path", detected_at: 1,
};
const pane = (widget: string, id = "a") => ({ type: "pane", widget, id });
const tree = (root: unknown) => ({ version: 1, root });
const split = (ratio: number, children: unknown[] = [pane("terminal", "a"), pane("editor", "b")]) => ({ type: "split", direction: "vertical", ratio, children });
const draftStep1 = { folder_path: "/p", source: "browse", init_vrask_memory: true, validation: { status: "idle" } };
const draft = (extra: object) => ({ step: 3, step1: draftStep1, ...extra });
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
    ["a room preset with a CLI counted zero times", RoomPresetSchema, { ...preset, default_cli_distribution: [{ cli_id: "claude", count: 0 }] }],
    ["a room preset without CLIs", RoomPresetSchema, { ...preset, default_cli_distribution: [] }],
    ["a room preset without a description", RoomPresetSchema, { ...preset, description: "" }],
    ["a room preset whose queen is off", RoomPresetSchema, { ...preset, queen_mode: "off" }],
    ["a layout pane of an unknown widget", LayoutTreeSchema, tree(pane("browser"))],
    ["a layout pane without an id", LayoutTreeSchema, tree(pane("terminal", ""))],
    ["a layout split past its end", LayoutTreeSchema, tree(split(1.5))],
    ["a layout split of one pane", LayoutTreeSchema, tree(split(0.5, [pane("terminal")]))],
    ["a detection of an unknown CLI", CliDetectionSchema, { ...detection, cli_id: "gemini" }],
    ["a detection of an unknown status", CliDetectionSchema, { ...detection, status: "broken" }],
    ["a detection from an unknown place", CliDetectionSchema, { ...detection, source: "registry" }],
    ["a wizard draft slot of an unknown CLI", WizardDraftSchema, draft({ step3: { slots: [{ cli_id: "gemini" }], hive_name: "x", hive_color: "jade" } })],
    ["a wizard draft layout with the memory pane", WizardDraftSchema, draft({ step2: { layout_json: tree(pane("vrask-pane")), source: "custom", selected_room_preset_id: null, terminal_count: 0 } })],
    ["a presets file of three presets", RoomPresetsFileSchema, { schema_version: 1, presets: [preset, preset, preset] }],
    ["a presets file of version 2", RoomPresetsFileSchema, { schema_version: 2, presets: [preset, preset, preset, preset] }],
    ["a spawn config without a CLI", WorkerSpawnConfigSchema, { cli_id: "" }],
    ["a task whose description is null", TaskSchema, { ...task, description: null }],
    ["a task titled with 201 emoji", TaskSchema, { ...task, title: emoji(201) }],
    ["a task with an empty title", TaskSchema, { ...task, title: "" }],
    ["an attachment with an empty id", TaskAttachmentSchema, { ...attachment, id: "" }],
    ["an attachment of no task", TaskAttachmentSchema, { ...attachment, task_id: "" }],
    ["an attachment without a file name", TaskAttachmentSchema, { ...attachment, filename: "" }],
    ["an attachment with a 256-character file name", TaskAttachmentSchema, { ...attachment, filename: "a".repeat(256) }],
    ["an attachment without a media type", TaskAttachmentSchema, { ...attachment, mime_type: "" }],
    ["an attachment with a 128-character media type", TaskAttachmentSchema, { ...attachment, mime_type: "a".repeat(128) }],
    ["an attachment of negative size", TaskAttachmentSchema, { ...attachment, size_bytes: -1 }],
    ["an attachment of fractional size", TaskAttachmentSchema, { ...attachment, size_bytes: 1.5 }],
    ["a checklist item without text", AcceptanceCriterionSchema, { text: "" }],
    ["a new task with an empty title", CreateTaskInputSchema, { title: "" }],
    ["a new task with a 201-character title", CreateTaskInputSchema, { title: "x".repeat(201) }],
    ["a new task with an empty checklist item", CreateTaskInputSchema, { title: "x", acceptance_criteria: [{ text: "" }] }],
    ["a task update without an id", UpdateTaskInputSchema, { title: "x" }],
    ["a task update that nulls the title", UpdateTaskInputSchema, { id: "t", title: null }],
    ["a task moved to an infinite position", ReorderTaskInputSchema, { task_id: "t", new_status: "done", new_position: Infinity }],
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

describe("accepted as the backend may write them", () => {
  it.each([
    ["a bookmark without a layout", BookmarkWithMetaSchema, { id: "b", hive_id: "h", pinned_at: 1, name: "n", path: "/p", color: "red", is_hive: false }],
    ["a recent hive without layout or distribution", RecentHiveSchema, { hive_id: "h", path: "/p", name: "n", color: "any", last_opened_at: 1 }],
    ["layout splits at both ends", LayoutTreeSchema, tree(split(0, [split(1), pane("vrask-pane", "c")]))],
    ["a detection that found nothing", CliDetectionSchema, { ...detection, status: "not_installed", binary_path: null, version: null, source: null }],
    ["a wizard draft whose folder check failed with a code of another version", WizardDraftSchema, draft({ step1: { ...draftStep1, validation: { status: "error", code: "gone", message: "m" } } })],
  ] as [string, z.ZodType, unknown][])("%s", (_, schema, value) => {
    expect(schema.safeParse(value).success).toBe(true);
  });
});

describe("defaults fill only absent members", () => {
  it.each([
    ["a hive without a current task", HiveRecordSchema, hive, { current_task_id: null }],
    ["a task without lists or priority", TaskSchema, task, { tags: [], deps: [], acceptance_criteria: [], priority: "medium", description: "", hive_id: null }],
    ["a checklist item without done", AcceptanceCriterionSchema, { text: "a" }, { done: false }],
    ["a new task with a title only", CreateTaskInputSchema, { title: "a" }, { status: "backlog", priority: "medium", tags: [], deps: [], acceptance_criteria: [], description: "" }],
    ["a task titled with 200 emoji, as the backend counts them", TaskSchema, { ...task, title: emoji(200) }, { title: emoji(200) }],
    ["an attachment without a local path or storage key", TaskAttachmentSchema, attachment, { local_path: null, minio_key: null }],
    ["an attachment whose local path and storage key are null", TaskAttachmentSchema, { ...attachment, local_path: null, minio_key: null }, { local_path: null, minio_key: null }],
    ["an attachment of 255 and 127 characters", TaskAttachmentSchema, { ...attachment, filename: "a".repeat(255), mime_type: "b".repeat(127) }, { size_bytes: 0 }],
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
