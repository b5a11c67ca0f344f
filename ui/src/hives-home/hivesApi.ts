// The hive commands as the tabs, the home screen, the wizard and the palette call them:
// answers read through the contracts' schemas, lists element by element, and every
// failure logged here once. Calls whose callers carry on without them answer null
// (or nothing) on failure; the others reject with the command's failure as is.
import { invoke, listen, type Unlisten } from "../contracts/bridge";
import { CloneProgressSchema, type CloneProgress } from "../contracts/git";
import { BookmarkSchema, FolderValidationSchema, HiveRecordSchema, type FolderValidation, type HiveRecord } from "../contracts/hives";
import { readList, readListOrNull } from "../contracts/listReading";
import { BookmarkWithMetaSchema, LayoutPresetSchema, RecentHiveSchema, RecentLayoutSchema, type LayoutPreset } from "../contracts/recents";
import { RoomPresetSchema } from "../contracts/roomPresets";
import type { z } from "../contracts/zodSetup";

const AREA = "hives";

async function logged(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
  try {
    return await invoke(command, args);
  } catch (error) {
    console.error(`[${AREA}] ${command} failed`, error);
    throw error;
  }
}

/** The answer, or null once the failure is logged. */
async function orNull(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
  return logged(command, args).catch(() => null);
}

async function listOrNull<S extends z.ZodType>(schema: S, command: string, args: Record<string, unknown> = {}) {
  return readListOrNull(schema, await orNull(command, args), { area: AREA, command });
}

export interface RecentHiveEntry {
  hive_id: string;
  path: string;
  name: string;
  color: string;
  layout_json: string | null;
  cli_distribution_json: string | null;
}

export type CreatedPreset = { stored: false } | { stored: true; preset: LayoutPreset | null };

export const hivesApi = {
  /** The open hives; rejects when the call fails or the answer is not a list. */
  async list(): Promise<HiveRecord[]> {
    return readList(HiveRecordSchema, await logged("hive_list"), { area: AREA, command: "hive_list" });
  },
  /** One hive, or null when the call fails or its record fails the schema. */
  async get(id: string): Promise<HiveRecord | null> {
    const parsed = HiveRecordSchema.safeParse(await orNull("hive_get", { id }));
    return parsed.success ? parsed.data : null;
  },
  async update(input: { id: string; path?: string; name?: string; color?: string }): Promise<void> {
    await logged("hive_update", { input });
  },
  async archive(id: string): Promise<void> {
    await orNull("hive_archive", { id });
  },
  async updateLayout(id: string, layoutJson: string): Promise<void> {
    await orNull("hive_update_layout", { id, layoutJson });
  },
  /** Rejects with the launch's failure, which the wizard shows. */
  async launch(config: Record<string, unknown>): Promise<unknown> {
    return logged("hive_launch", { config });
  },
  /** The raw answer ({available, suggestion}); read by the name check, which lets a failed check pass. */
  nameAvailable(name: string): Promise<unknown> {
    return invoke("hive_name_available", { name });
  },

  /** The folder's check; null when the answer fails its schema; rejects when the call fails. */
  async validateFolder(path: string): Promise<FolderValidation | null> {
    const parsed = FolderValidationSchema.safeParse(await logged("folder_validate", { path }));
    return parsed.success ? parsed.data : null;
  },
  /** The chosen folder, or null for a cancel or a failed dialog. */
  async pickFolder(): Promise<string | null> {
    const picked = await orNull("plugin:dialog|open", { options: { directory: true, multiple: false } });
    return typeof picked === "string" && picked !== "" ? picked : null;
  },
  async defaultCloneRoot(): Promise<string | null> {
    const root = await orNull("default_clone_root");
    return typeof root === "string" && root !== "" ? root : null;
  },
  /** The cloned folder; rejects with the clone's failure. */
  async clone(url: string, destRoot: string | null): Promise<string> {
    const path = await logged("git_clone", { url, destRoot });
    if (typeof path !== "string") throw new Error("git_clone: expected the cloned folder's path");
    return path;
  },
  /** Each well-formed progress event of a running clone; other payloads are ignored. */
  onCloneProgress(handler: (progress: CloneProgress) => void): Promise<Unlisten> {
    return listen("git:clone:progress", (event) => {
      const checked = CloneProgressSchema.safeParse(event.payload);
      if (checked.success) handler(checked.data);
    });
  },

  // Lists answer null when the call fails or the answer is no list, so a caller may keep what it shows.
  recentHives: (limit: number) => listOrNull(RecentHiveSchema, "recent_hives_list", { limit }),
  async addRecent(input: RecentHiveEntry): Promise<void> {
    await orNull("recent_hives_add", { input });
  },
  async removeRecent(hiveId: string): Promise<void> {
    await orNull("recent_hives_remove", { hiveId });
  },
  bookmarks: () => listOrNull(BookmarkSchema, "bookmarks_list"),
  bookmarksWithMeta: () => listOrNull(BookmarkWithMetaSchema, "bookmarks_list_with_meta"),
  async addBookmark(hiveId: string): Promise<void> {
    await orNull("bookmarks_add", { hiveId });
  },
  async removeBookmark(hiveId: string): Promise<void> {
    await orNull("bookmarks_remove", { hiveId });
  },

  layoutPresets: () => listOrNull(LayoutPresetSchema, "layout_presets_list"),
  recentLayouts: (limit: number) => listOrNull(RecentLayoutSchema, "recent_layouts_list", { limit }),
  roomPresets: () => listOrNull(RoomPresetSchema, "room_presets_list"),
  /** Not stored when the call fails; stored with a null preset when its answer fails the schema. */
  async createLayoutPreset(name: string, layoutJson: string): Promise<CreatedPreset> {
    let answer: unknown;
    try {
      answer = await logged("layout_presets_create", { input: { name, layout_json: layoutJson } });
    } catch {
      return { stored: false };
    }
    const parsed = LayoutPresetSchema.safeParse(answer);
    return { stored: true, preset: parsed.success ? parsed.data : null };
  },
  async deleteLayoutPreset(id: string): Promise<void> {
    await orNull("layout_presets_delete", { id });
  },

  /** The stored draft's text, or null when there is none or it cannot be read. */
  async draft(): Promise<string | null> {
    const draft = (await orNull("wizard_draft_get")) as { payload_json?: unknown } | null;
    return draft && typeof draft.payload_json === "string" ? draft.payload_json : null;
  },
  async saveDraft(step: number, payloadJson: string): Promise<void> {
    await orNull("wizard_draft_save", { step, payloadJson });
  },
  async clearDraft(): Promise<void> {
    await orNull("wizard_draft_clear");
  },
};
