// What quick open, the symbol navigator and go to definition ask of the backend: the
// hive's file listing and its watch, the recent files, and the parser's outline and
// definitions, each answer checked against its contract.
import { invoke, listen, type Unlisten } from "../../contracts/bridge";
import { GotoDefinitionResultSchema, OutlineResultSchema, SupportedLanguagesSchema, type GotoDefinitionResult, type OutlineResult } from "../../contracts/codeNav";
import { FsChangeEventSchema, type FsChangeEvent } from "../../contracts/fs";
import { readList } from "../../contracts/listReading";
import { RecentFileSchema, type RecentFile } from "../../contracts/recents";
import { fsClient, type StopWatch } from "../../editor-files/fsApi";
import { RECENT_FILES_LIMIT } from "./quickOpenStores";

export const treeSitterClient = {
  async outline(filePath: string): Promise<OutlineResult> {
    return OutlineResultSchema.parse(await invoke("tree_sitter_outline", { filePath }));
  },
  /** `column` is the 1-based byte column of the line's UTF-8 text, as the parser counts. */
  async gotoDefinition(filePath: string, line: number, column: number): Promise<GotoDefinitionResult> {
    return GotoDefinitionResultSchema.parse(await invoke("tree_sitter_goto_definition", { filePath, line, column }));
  },
  invalidateCache: (path: string): Promise<unknown> => invoke("tree_sitter_invalidate_cache", { path }),
  async supportedLanguages(): Promise<string[]> {
    return SupportedLanguagesSchema.parse(await invoke("tree_sitter_supported_languages"));
  },
};

export const recentFilesApi = {
  async list(hiveId: string): Promise<RecentFile[]> {
    return readList(RecentFileSchema, await invoke("recent_files_list", { hiveId, limit: RECENT_FILES_LIMIT }), { area: "recent-files", command: "recent_files_list" });
  },
  touch: (hiveId: string, filePath: string): Promise<unknown> => invoke("recent_files_touch", { hiveId, filePath, openedAt: Date.now() }),
  forget: (hiveId: string, filePath: string): Promise<unknown> => invoke("recent_files_forget", { hiveId, filePath }),
};

export const hiveFilesApi = {
  /** The folder as the file commands know it; listings and change events use this form. */
  registerRoot: (hiveId: string, root: string): Promise<string> => fsClient.registerHiveRoot(hiveId, root),
  /** Every entry below `root`, leaving out what the hive's ignore files exclude. */
  list: (root: string) => fsClient.readDirRecursive(root, false),
  watch: (handle: string, root: string, onChange: (event: FsChangeEvent) => void): Promise<StopWatch> => fsClient.watch(handle, root, onChange),
  /** Every change event, of any watch. */
  onAnyChange(handler: (event: FsChangeEvent) => void): Promise<Unlisten> {
    return listen("fs:change", (event) => {
      const parsed = FsChangeEventSchema.safeParse(event.payload);
      if (parsed.success) handler(parsed.data);
    });
  },
};
