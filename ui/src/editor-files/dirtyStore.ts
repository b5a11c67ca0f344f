// Which files have unsaved changes, by path; the tabs show a dot for them and ask before
// closing one.
import { create } from "zustand";

interface DirtyState {
  dirty: Record<string, true>;
  setDirty(path: string, dirty: boolean): void;
  clearFile(path: string): void;
  isDirty(path: string): boolean;
}

export const useDirtyStore = create<DirtyState>()((set, get) => ({
  dirty: {},
  setDirty(path, dirty) {
    if (!!get().dirty[path] === dirty) return;
    set((s) => {
      const next = { ...s.dirty };
      if (dirty) next[path] = true;
      else delete next[path];
      return { dirty: next };
    });
  },
  clearFile(path) {
    get().setDirty(path, false);
  },
  isDirty: (path) => !!get().dirty[path],
}));
