// The recent and bookmarked hives the home screen lists, read together and reloaded after each action.
import { create } from "zustand";
import type { BookmarkWithMeta, RecentHive } from "../contracts/recents";
import { hivesApi } from "./hivesApi";

export const HOME_RECENT_LIMIT = 5;

export interface RecentsState {
  recents: RecentHive[];
  bookmarks: BookmarkWithMeta[];
  loading: boolean;
  reload(): Promise<void>;
  toggleBookmark(hiveId: string, bookmarked: boolean): Promise<void>;
  removeRecent(hiveId: string): Promise<void>;
}

export const useRecentsStore = create<RecentsState>()((set, get) => ({
  recents: [],
  bookmarks: [],
  loading: false,
  async reload() {
    set({ loading: true });
    const [recents, bookmarks] = await Promise.all([hivesApi.recentHives(HOME_RECENT_LIMIT), hivesApi.bookmarksWithMeta()]);
    set({ recents: recents ?? [], bookmarks: bookmarks ?? [], loading: false });
  },
  async toggleBookmark(hiveId, bookmarked) {
    await (bookmarked ? hivesApi.removeBookmark(hiveId) : hivesApi.addBookmark(hiveId));
    await get().reload();
  },
  async removeRecent(hiveId) {
    await hivesApi.removeRecent(hiveId);
    await get().reload();
  },
}));

/** Ids in keyboard order: the shown recent rows, then the bookmark rows (a hive in both appears twice). */
export function navigationOrder(recents: RecentHive[], bookmarks: BookmarkWithMeta[]): string[] {
  return [...recents.slice(0, HOME_RECENT_LIMIT).map((r) => r.hive_id), ...bookmarks.map((b) => b.hive_id)];
}

/**
 * The row an arrow key moves to, by position in the keyboard order, wrapping; from no
 * focus Down goes first and Up last. Positions rather than ids, because a hive both recent
 * and bookmarked appears twice and moving by id would stop at its first row.
 */
export function nextFocus(count: number, focused: number | null, step: 1 | -1): number | null {
  if (count === 0) return null;
  if (focused === null || focused < 0 || focused >= count) return step === 1 ? 0 : count - 1;
  return (focused + step + count) % count;
}
