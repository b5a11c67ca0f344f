// The shell's backend and host commands: the main window, the system opener and file
// manager, the key-bindings file, the page's stored values, the status bar's branch and
// what start-up set aside of a damaged database.
// Failures reject with the command's failure as is; callers decide what a failure means.
import { invoke } from "../contracts/bridge";
import { fsClient } from "../editor-files/fsApi";

const MAIN = { label: "main" };

export const windowApi = {
  minimize: () => invoke("plugin:window|minimize", MAIN),
  toggleMaximize: () => invoke("plugin:window|toggle_maximize", MAIN),
  close: () => invoke("plugin:window|close", MAIN),
  startDragging: () => invoke("plugin:window|start_dragging", MAIN),
  isMaximized: async () => (await invoke("plugin:window|is_maximized", MAIN)) === true,
  isFullscreen: async () => (await invoke("plugin:window|is_fullscreen", MAIN)) === true,
  isFocused: async () => (await invoke("plugin:window|is_focused", MAIN)) === true,
  setFullscreen: (value: boolean) => invoke("plugin:window|set_fullscreen", { ...MAIN, value }),
};

export const shellApi = {
  /** Opens a web address in the system's browser. */
  openExternal: (url: string) => invoke("open_external", { url }),
  /** Shows the file or folder in the system's file manager. */
  revealInFileManager: (path: string) => invoke("reveal_in_file_manager", { path }),
  /** The user's key-bindings file as the backend read it: a list, or null without a file. */
  readUserBindings: () => invoke("read_user_bindings"),
  /** The stored value, or null when none is stored. */
  async storedValue(key: string): Promise<string | null> {
    const value = await invoke("app_kv_get", { key });
    return typeof value === "string" ? value : null;
  },
  storeValue: (key: string, value: string) => invoke("app_kv_set", { key, value }),
  /** What start-up set aside of a damaged local database, the first time it is asked; else null. */
  databaseSetAsideNotice: () => invoke("db_recovery_notice"),
  /** The current branch of the repository at hive `hiveId`'s folder `root`, or null when it is none or has none. */
  async currentBranch(hiveId: string, root: string): Promise<string | null> {
    // Git answers only for folders registered as a hive's root, and after a restart the bar
    // asks before any pane of the hive has registered its folder.
    await fsClient.registerHiveRoot(hiveId, root);
    if ((await invoke("git_is_repo", { root })) !== true) return null;
    const name = await invoke("git_branch_current", { root });
    return typeof name === "string" && name !== "" ? name : null;
  },
};
