// The memory list state shared by every memory pane (of any hive) and the memory graph:
// a selection made in one is seen by the others.
import { create } from "zustand";
import { immer } from "zustand/middleware/immer";
import type { MemorySummary, MemoryType } from "../contracts/memory";

export type MemoryView = "list" | "grid";
export type MemorySort = "updated_desc" | "updated_asc" | "name_asc";
export type MemoryStatus = "idle" | "loading" | "ready" | "error";
export type TagMatch = "any" | "all";

export interface MemoryFilters {
  type: MemoryType | null;
  tags: string[];
  tagMatch: TagMatch;
}

interface MemoryData {
  view: MemoryView;
  filters: MemoryFilters;
  sort: MemorySort;
  selectedId: string | null;
  searchQuery: string;
  items: MemorySummary[];
  total: number;
  status: MemoryStatus;
  errorMessage: string | null;
  createDialogOpen: boolean;
}

export interface MemoryState extends MemoryData {
  setView(view: MemoryView): void;
  setSort(sort: MemorySort): void;
  setSearch(query: string): void;
  setTypeFilter(type: MemoryType | null): void;
  setTags(tags: string[]): void;
  setTagMatch(match: TagMatch): void;
  toggleTag(tag: string): void;
  setSelected(id: string | null): void;
  setItems(items: MemorySummary[], total: number): void;
  setStatus(status: MemoryStatus, message?: string | null): void;
  openCreateDialog(): void;
  closeCreateDialog(): void;
  reset(): void;
}

const initial = (): MemoryData => ({
  view: "list",
  filters: { type: null, tags: [], tagMatch: "any" },
  sort: "updated_desc",
  selectedId: null,
  searchQuery: "",
  items: [],
  total: 0,
  status: "idle",
  errorMessage: null,
  createDialogOpen: false,
});

export const useMemoryStore = create<MemoryState>()(
  immer((set) => ({
    ...initial(),
    setView: (view) => set({ view }),
    setSort: (sort) => set({ sort }),
    setSearch: (searchQuery) => set({ searchQuery }),
    setTypeFilter: (type) =>
      set((s) => {
        s.filters.type = type;
      }),
    setTags: (tags) =>
      set((s) => {
        s.filters.tags = tags;
      }),
    setTagMatch: (match) =>
      set((s) => {
        s.filters.tagMatch = match;
      }),
    toggleTag: (tag) =>
      set((s) => {
        const at = s.filters.tags.indexOf(tag);
        if (at >= 0) s.filters.tags.splice(at, 1);
        else s.filters.tags.push(tag);
      }),
    setSelected: (selectedId) => set({ selectedId }),
    setItems: (items, total) => set({ items, total, status: "ready", errorMessage: null }),
    setStatus: (status, message = null) => set({ status, errorMessage: message }),
    openCreateDialog: () => set({ createDialogOpen: true }),
    closeCreateDialog: () => set({ createDialogOpen: false }),
    reset: () => set(initial()),
  })),
);
