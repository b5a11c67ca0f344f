// The frame's sizes and the right sidebar's panel, kept in local storage as
// {"state": {...}, "version": 1}. A stored object of another version is ignored (the
// defaults stay) and the persistence layer logs an error; storage that cannot be read
// or written leaves the defaults in force.
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";
import { isPanelId, type PanelId } from "./panels";

export const DRAWER_WIDTH = { default: 360, min: 280, max: 640 } as const;
export const SIDEBAR_WIDTH = { default: 360, min: 240, max: 760 } as const;
// The task board under the current hive's grid. It leaves the grid the larger part of
// the height, so a hive's terminals keep a useful number of rows; its divider moves it.
export const TASK_PANEL_HEIGHT = { default: 240, min: 120, max: 1600 } as const;

export function clampSize(size: number, bounds: { default: number; min: number; max: number }): number {
  if (!Number.isFinite(size)) return bounds.default;
  return Math.min(bounds.max, Math.max(bounds.min, Math.round(size)));
}

// Local storage that may be missing or refuse access (a locked-down profile): reads
// give nothing and writes are dropped instead of breaking the page.
const safeLocalStorage = createJSONStorage(() => ({
  getItem: (name: string) => {
    try {
      return window.localStorage.getItem(name);
    } catch {
      return null;
    }
  },
  setItem: (name: string, value: string) => {
    try {
      window.localStorage.setItem(name, value);
    } catch {
      // the defaults and the current values stay in memory
    }
  },
  removeItem: (name: string) => {
    try {
      window.localStorage.removeItem(name);
    } catch {
      // nothing to do
    }
  },
}));

/** What last opened or toggled the Vidov drawer. */
export type DrawerTrigger = "hotkey" | "command-palette" | "status-bar";

export interface QueenDrawerState {
  isOpen: boolean;
  width: number;
  lastTriggeredBy: DrawerTrigger | null;
  open(trigger?: DrawerTrigger): void;
  close(): void;
  toggle(trigger?: DrawerTrigger): void;
  setWidth(width: number): void;
}

export const useQueenDrawerStore = create<QueenDrawerState>()(
  persist(
    (set) => ({
      isOpen: true,
      width: DRAWER_WIDTH.default,
      lastTriggeredBy: null,
      open: (trigger) => set({ isOpen: true, lastTriggeredBy: trigger ?? null }),
      close: () => set({ isOpen: false }),
      toggle: (trigger) => set((s) => ({ isOpen: !s.isOpen, lastTriggeredBy: trigger ?? null })),
      setWidth: (width) => set({ width: clampSize(width, DRAWER_WIDTH) }),
    }),
    {
      name: "quellorn.queen-drawer",
      version: 1,
      storage: safeLocalStorage,
      partialize: (s) => ({ isOpen: s.isOpen, width: s.width }),
      merge: (stored, current) => {
        const s = (stored ?? {}) as Partial<QueenDrawerState>;
        return {
          ...current,
          isOpen: typeof s.isOpen === "boolean" ? s.isOpen : current.isOpen,
          width: typeof s.width === "number" ? clampSize(s.width, DRAWER_WIDTH) : current.width,
        };
      },
    },
  ),
);

export interface RightSidebarState {
  collapsed: boolean;
  width: number;
  activePanel: PanelId;
  showPanel(id: PanelId): void;
  setPanel(id: PanelId): void;
  toggle(): void;
  setCollapsed(collapsed: boolean): void;
  setWidth(width: number): void;
}

export const useRightSidebarStore = create<RightSidebarState>()(
  persist(
    (set) => ({
      collapsed: true,
      width: SIDEBAR_WIDTH.default,
      activePanel: "explorer",
      showPanel: (id) =>
        set((s) => (!s.collapsed && s.activePanel === id ? { collapsed: true } : { collapsed: false, activePanel: id })),
      setPanel: (id) => set({ collapsed: false, activePanel: id }),
      toggle: () => set((s) => ({ collapsed: !s.collapsed })),
      setCollapsed: (collapsed) => set({ collapsed }),
      setWidth: (width) => set({ width: clampSize(width, SIDEBAR_WIDTH) }),
    }),
    {
      name: "quellorn.right-sidebar",
      version: 1,
      storage: safeLocalStorage,
      partialize: (s) => ({ collapsed: s.collapsed, width: s.width, activePanel: s.activePanel }),
      merge: (stored, current) => {
        const s = (stored ?? {}) as Partial<RightSidebarState>;
        return {
          ...current,
          collapsed: typeof s.collapsed === "boolean" ? s.collapsed : current.collapsed,
          width: typeof s.width === "number" ? clampSize(s.width, SIDEBAR_WIDTH) : current.width,
          // A panel id from an older profile falls back to the explorer.
          activePanel: isPanelId(s.activePanel) ? s.activePanel : current.activePanel,
        };
      },
    },
  ),
);

export interface TaskPanelState {
  height: number;
  setHeight(height: number): void;
}

export const useTaskPanelStore = create<TaskPanelState>()(
  persist(
    (set) => ({
      height: TASK_PANEL_HEIGHT.default,
      setHeight: (height) => set({ height: clampSize(height, TASK_PANEL_HEIGHT) }),
    }),
    {
      name: "quellorn.task-panel",
      version: 1,
      storage: safeLocalStorage,
      partialize: (s) => ({ height: s.height }),
      merge: (stored, current) => {
        const s = (stored ?? {}) as Partial<TaskPanelState>;
        return { ...current, height: typeof s.height === "number" ? clampSize(s.height, TASK_PANEL_HEIGHT) : current.height };
      },
    },
  ),
);
