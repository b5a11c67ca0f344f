// One synchronous publish-and-subscribe bus for the whole page, so that areas can ask
// each other for things (open a file, add a pane, ...) without importing each other.
// It is separate from the backend's events, and the only road between areas: no area
// sends another a DOM event.

export interface CursorPosition {
  line: number;
  column: number;
}

/** Each event's payload, by event name. `void` marks an event without payload. */
export interface AppBusEvents {
  /** `focus`: the editor that shows the file takes the keyboard (a cursor always does). */
  "editor.openFile": { filePath: string; cursor?: CursorPosition; openInSplit?: boolean; paneId?: string; focus?: boolean };
  "editor.gotoLine": { filePath: string; cursor: CursorPosition };
  "editor.focusFile": { filePath: string };
  "editor:saved": { filePath: string; durationMs: number };
  "file-tree.reveal": { filePath: string };
  "file-tree.scroll-to": { path: string };
  "terminal.open-at-path": { cwd: string };
  "dockview.split": { dir: "right" | "down" };
  "dockview.add-pane": { kind: string; hiveId?: string; filePath?: string };
  "dockview.close-active": void;
  "dockview.set-active": void;
  "editor.tab.close-active": { paneId: string };
  "editor.tab.close-all": { paneId: string };
  "editor.tab.reopen-closed": { paneId: string };
  "editor.tab.close-others": { paneId: string; filePath: string };
  "editor.tab.close-to-right": { paneId: string; filePath: string };
  "hive.close.confirm-requested": { id: string };
  /** A hive came to the front from the home screen, the palette or a launch. */
  "hive.opened": { hiveId: string };
  /** The wizard made a new hive and stored its slots. */
  "hive.launched": { hiveId: string };
  /** A deleted task was the focus of these hives, which now have none. */
  "task.linked-deleted": { taskId: string; hiveIds: string[] };
  "worker:spawned": {
    hiveId: string;
    slot: { slot_id: string; slot_index: number; [member: string]: unknown };
    paneId: string;
  };
  "worker:spawn_failed": { hiveId: string; config: unknown; error: string; slotId?: string };
  "worker:pty_failed": { hiveId: string; slotId: string; error?: string };
  /** `from` and `to` default to HEAD against the work folder. */
  "diff-viewer.open": {
    hiveId: string;
    root: string;
    path: string;
    oldPath: string | null;
    status: string;
    from?: "head" | "index" | "workdir";
    to?: "head" | "index" | "workdir";
  };
  "permissions.open": void;
  "terminal.search.open": void;
  "hive.link-task.open": Record<string, never>;
  "tasks.quickAdd.open": Record<string, never>;
  "search.focus": { focusReplace: boolean; folderRelPath?: string };
  "queen.permission.auto_denied": { request_id: string };
}

export type AppBusEventName = keyof AppBusEvents;
export type AppBusHandler<K extends AppBusEventName> = (payload: AppBusEvents[K]) => void;
type PayloadArgs<K extends AppBusEventName> = AppBusEvents[K] extends void ? [] : [payload: AppBusEvents[K]];

export interface AppBus {
  /** Adds `handler` to the event (once, however often it is added); returns the function that removes it. */
  on<K extends AppBusEventName>(name: K, handler: AppBusHandler<K>): () => void;
  /** Calls every handler of the event synchronously, in the order they were added. */
  emit<K extends AppBusEventName>(name: K, ...payload: PayloadArgs<K>): void;
}

export function createAppBus(): AppBus {
  const handlers = new Map<AppBusEventName, Set<(payload: unknown) => void>>();

  return {
    on(name, handler) {
      let set = handlers.get(name);
      if (!set) {
        set = new Set();
        handlers.set(name, set);
      }
      const entry = handler as (payload: unknown) => void;
      set.add(entry);
      return () => {
        const current = handlers.get(name);
        if (!current) return;
        current.delete(entry);
        if (current.size === 0) handlers.delete(name);
      };
    },

    emit(name, ...payload) {
      const set = handlers.get(name);
      if (!set) return;
      // A snapshot, so that a handler which adds or removes handlers does not change
      // who receives the event being delivered.
      for (const handler of [...set]) {
        try {
          handler(payload[0]);
        } catch (error) {
          // One broken area must not silence the others that listen to the same event.
          console.error(`[appBus] handler for "${name}" failed:`, error);
        }
      }
    },
  };
}

export const appBus: AppBus = createAppBus();
