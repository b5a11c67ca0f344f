// The open hives: the tabs in order, which one is current (remembered across runs in
// app_kv "current_hive_id") and whether the home screen covers them.
import { create } from "zustand";
import { immer } from "zustand/middleware/immer";
import type { HiveRecord } from "../../contracts/hives";
import { NotAListError } from "../../contracts/listReading";
import { hivesApi } from "../../hives-home/hivesApi";
import { shellApi } from "../shellApi";
import { flushPendingLayout } from "../grid/layoutSaver";
import { runningPrograms } from "../../workers-terminals/terminal/runningPrograms";
import { workerCountOf } from "./workerCounts";

export const CURRENT_HIVE_KEY = "current_hive_id";

export interface OpenHive {
  id: string;
  name: string;
  path: string;
  color: string;
  createdAt: number;
  updatedAt: number;
  layoutJson: string | null;
  cwd: string | null;
  shell: string | null;
  currentRoomPreset: string | null;
  currentTaskId: string | null;
}

export function openHiveFrom(record: HiveRecord): OpenHive {
  return {
    id: record.id,
    name: record.name,
    path: record.path,
    color: record.color,
    createdAt: record.created_at * 1000,
    updatedAt: record.updated_at * 1000,
    layoutJson: record.layout_json,
    cwd: record.path === "" ? null : record.path,
    shell: record.shell_path,
    currentRoomPreset: record.current_room_preset,
    currentTaskId: record.current_task_id ?? null,
  };
}

export interface OpenHivesState {
  hives: OpenHive[];
  currentHiveId: string | null;
  homeView: boolean;
  loaded: boolean;
  loadAll(): Promise<void>;
  activate(id: string): void;
  goHome(): void;
  /** Closes unless the hive has workers or a terminal running a program; answers whether confirmation is needed. */
  requestClose(id: string): Promise<{ needsConfirmation: boolean }>;
  closeConfirmed(id: string): Promise<void>;
  reorder(ids: string[]): void;
  updateLayout(id: string, layoutJson: string): void;
  setCurrentTaskId(id: string, taskId: string | null): void;
  resume(id: string): Promise<OpenHive | null>;
  /** Takes a hive out of the tabs without archiving it (its folder is gone). */
  dropMissing(id: string): void;
}

export const useOpenHivesStore = create<OpenHivesState>()(
  immer((set, get) => {
    const rememberCurrent = () =>
      void shellApi.storeValue(CURRENT_HIVE_KEY, get().currentHiveId ?? "").catch((error) => console.error("[hives] app_kv_set failed", error));

    const removeEntry = (id: string) =>
      set((s) => {
        const index = s.hives.findIndex((h) => h.id === id);
        if (index < 0) return;
        s.hives.splice(index, 1);
        if (s.currentHiveId === id) s.currentHiveId = s.hives[0]?.id ?? null;
      });

    const closeAndArchive = async (id: string) => {
      // A layout change of the last 500 ms is stored before the archive stops the hive taking it.
      flushPendingLayout(id);
      removeEntry(id);
      // A failed archive still closes the tab.
      await hivesApi.archive(id);
      rememberCurrent();
    };

    return {
      hives: [],
      currentHiveId: null,
      homeView: false,
      loaded: false,

      async loadAll() {
        let listed: HiveRecord[];
        try {
          listed = await hivesApi.list();
        } catch (error) {
          // A failed call (logged where it failed) ends the load with no hives; an answer
          // that is no list leaves the store unloaded.
          if (error instanceof NotAListError) console.error("[hives] hive_list answer is not a list", error);
          else
            set((s) => {
              s.loaded = true;
            });
          return;
        }
        const storedId = await shellApi.storedValue(CURRENT_HIVE_KEY).catch((error) => {
          console.error("[hives] app_kv_get failed", error);
          return null;
        });
        set((s) => {
          s.hives = listed.map(openHiveFrom);
          s.loaded = true;
          const isOpen = (id: string | null) => id !== null && s.hives.some((h) => h.id === id);
          if (isOpen(storedId)) s.currentHiveId = storedId;
          else if (!isOpen(s.currentHiveId)) s.currentHiveId = s.hives[0]?.id ?? null;
        });
      },

      activate(id) {
        const before = get().currentHiveId;
        if (!get().hives.some((h) => h.id === id)) return;
        set((s) => {
          s.currentHiveId = id;
          s.homeView = false;
        });
        if (before !== id) rememberCurrent();
      },

      goHome() {
        set((s) => {
          s.homeView = true;
        });
      },

      async requestClose(id) {
        // Besides its workers, any program running in one of its terminals (an editor,
        // a build, an agent typed by hand) would end with the hive.
        if (workerCountOf(id) !== 0 || (await runningPrograms((t) => t.hiveId === id)).length > 0) {
          return { needsConfirmation: true };
        }
        await closeAndArchive(id);
        return { needsConfirmation: false };
      },

      closeConfirmed: closeAndArchive,

      reorder(ids) {
        set((s) => {
          const byId = new Map(s.hives.map((h) => [h.id, h]));
          const reordered = ids.map((id) => byId.get(id)).filter((h): h is OpenHive => h !== undefined);
          // Only a permutation of the open tabs is taken; anything else would lose or invent tabs.
          if (reordered.length === s.hives.length && new Set(ids).size === ids.length) s.hives = reordered;
        });
      },

      updateLayout(id, layoutJson) {
        set((s) => {
          const hive = s.hives.find((h) => h.id === id);
          if (!hive) return;
          hive.layoutJson = layoutJson;
          hive.updatedAt = Date.now();
        });
        void hivesApi.updateLayout(id, layoutJson);
      },

      setCurrentTaskId(id, taskId) {
        set((s) => {
          const hive = s.hives.find((h) => h.id === id);
          if (hive) hive.currentTaskId = taskId;
        });
      },

      async resume(id) {
        const open = get().hives.find((h) => h.id === id);
        if (open) {
          get().activate(id);
          return get().hives.find((h) => h.id === id) ?? null;
        }
        const record = await hivesApi.get(id);
        if (!record) return null;
        const entry = openHiveFrom(record);
        set((s) => {
          if (!s.hives.some((h) => h.id === id)) s.hives.push(entry);
          s.currentHiveId = id;
          s.homeView = false;
        });
        rememberCurrent();
        return get().hives.find((h) => h.id === id) ?? null;
      },

      dropMissing(id) {
        removeEntry(id);
        rememberCurrent();
      },
    };
  }),
);

export function isHiveViewVisible(state: Pick<OpenHivesState, "homeView" | "currentHiveId" | "hives">): boolean {
  return !state.homeView && state.currentHiveId !== null && state.hives.length > 0;
}

export function currentHive(state: Pick<OpenHivesState, "currentHiveId" | "hives">): OpenHive | null {
  return state.hives.find((h) => h.id === state.currentHiveId) ?? null;
}
