// The new-hive wizard's state: three steps, a draft saved a quarter second after each change,
// and the launch that turns it into a hive.
import { create } from "zustand";
import { errorText } from "../../contracts/errorText";
import type { Bookmark, FolderValidation } from "../../contracts/hives";
import { LayoutTreeSchema } from "../../contracts/layoutTree";
import type { LayoutPreset, RecentHive, RecentLayout } from "../../contracts/recents";
import type { RoomPreset } from "../../contracts/roomPresets";
import { WIZARD_HIVE_NAME_MAX, WizardDraftSchema, type WizardDraft } from "../../contracts/wizardDraft";
import { appBus } from "../../shell/appBus";
import { useOpenHivesStore } from "../../shell/hives/openHivesStore";
import { taskLinksApi } from "../../tasks/taskLinksApi";
import { hivesApi } from "../hivesApi";
import { bumpSlots, isLaunchable, launchBlocker, withCustomCommand, type SlotChanges, type WizardSlot } from "./slots";
import { paneCount, type LayoutTree } from "./layoutTree";
import { PRESET_NAME_MAX, RECENT_LAYOUTS_SHOWN } from "./layoutLists";

export const DRAFT_DEBOUNCE_MS = 250;
export const HIVE_NAME_MAX = WIZARD_HIVE_NAME_MAX;
export const WIZARD_RECENTS_LIMIT = 10;

export type FolderSource = "browse" | "recent" | "bookmark" | "git-clone";
// A draft written by another version may carry an error code this one does not know; it is only shown.
export type Validation = WizardDraft["step1"]["validation"];

export interface Step1 {
  folder_path: string | null;
  source: FolderSource | null;
  init_vrask_memory: boolean;
  validation: Validation;
}
export interface Step2 {
  layout_json: LayoutTree | null;
  source: "grid-preset" | "custom" | "recent" | "room-preset" | null;
  selected_room_preset_id: string | null;
  terminal_count: number;
}
export interface Step3 {
  slots: WizardSlot[];
  hive_name: string;
  hive_color: string;
}

const initialStep1 = (): Step1 => ({ folder_path: null, source: null, init_vrask_memory: true, validation: { status: "idle" } });
const initialStep2 = (): Step2 => ({ layout_json: null, source: null, selected_room_preset_id: null, terminal_count: 0 });
const initialStep3 = (): Step3 => ({ slots: [], hive_name: "", hive_color: "jade" });

function newHiveId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  return `hive_${Math.random().toString(36).slice(2)}_${Date.now()}`;
}

export function basenameOf(path: string): string {
  return path.split(/[/\\]/).filter((p) => p !== "").pop() ?? "";
}

export const GIT_INTERNALS_MESSAGE = "This folder is inside a repository's .git folder; choose the project folder that holds it.";

/** A repository's own .git folder (or a folder in it) is git's store, never a project to work in. */
export function refuseGitInternals(validation: FolderValidation): Validation {
  if (validation.status !== "ok" || !validation.canonical_path.split("/").includes(".git")) return validation;
  return { status: "error", code: "git_internals", message: GIT_INTERNALS_MESSAGE };
}

export interface WizardSeed {
  presetId?: string | null;
  name?: string | null;
  taskId?: string | null;
}

export interface WizardState {
  open: boolean;
  draftLoaded: boolean;
  resumePromptVisible: boolean;
  seed: WizardSeed | null;
  step: 1 | 2 | 3;
  step1: Step1;
  step2: Step2;
  step3: Step3;
  recents: RecentHive[];
  bookmarks: Bookmark[];
  layoutPresets: LayoutPreset[];
  recentLayouts: RecentLayout[];
  roomPresets: RoomPreset[];
  discardConfirmVisible: boolean;
  launching: boolean;
  launchError: string | null;
  /** Kept across retries of one wizard session, so a retried launch reuses the hive it half-made. */
  pendingHiveId: string | null;
  openWizard(seed?: WizardSeed): Promise<void>;
  closeWizard(): void;
  /** The close button, Escape, a click outside or Cancel: a pristine wizard closes, else the user confirms. */
  requestClose(): void;
  hideDiscardConfirm(): void;
  resumeDraft(): void;
  discardDraft(): Promise<void>;
  setStep(step: 1 | 2 | 3): void;
  selectFolder(path: string, source: FolderSource): Promise<void>;
  setInitMemory(flag: boolean): void;
  refreshRecents(): Promise<void>;
  refreshBookmarks(): Promise<void>;
  addBookmark(hiveId: string): Promise<void>;
  removeBookmark(hiveId: string): Promise<void>;
  refreshLayoutLists(): Promise<void>;
  setLayout(layout: LayoutTree, source: Step2["source"], roomPresetId?: string | null): void;
  saveLayoutPreset(name: string, layout: unknown): Promise<void>;
  deleteLayoutPreset(id: string): Promise<void>;
  setSlots(slots: WizardSlot[]): void;
  updateSlot(index: number, changes: SlotChanges): void;
  bumpCli(cliId: string, delta: 1 | -1): void;
  removeSlot(index: number): void;
  setCustomCommand(cliId: string, text: string): void;
  setName(name: string): void;
  setColor(color: string): void;
  launch(): Promise<boolean>;
}

/** Nothing chosen yet: closing such a wizard needs no confirmation. */
export function isPristine(s: Pick<WizardState, "step" | "step1" | "step2">): boolean {
  return s.step === 1 && s.step1.folder_path === null && s.step1.source === null && s.step1.init_vrask_memory && s.step2.layout_json === null;
}

export function launchableOf(s: Pick<WizardState, "step2" | "step3">): boolean {
  return isLaunchable(s.step2.terminal_count, s.step3.slots.length, s.step3.hive_name);
}

/** What the user still has to do before the launch, or null. */
export function launchHintOf(s: Pick<WizardState, "step2" | "step3">): string | null {
  return launchBlocker(s.step2.terminal_count, s.step3.slots.length, s.step3.hive_name);
}

/** The `hive_launch` argument; refuses a folder that did not pass validation. */
export function buildLaunchConfig(s: Pick<WizardState, "step1" | "step2" | "step3">, hiveId: string) {
  if (s.step1.validation.status !== "ok") throw new Error("step1 not validated");
  if (!s.step2.layout_json) throw new Error("step2 layout missing");
  const orNull = (v: string | null | undefined) => (v ? v : null);
  return {
    hive_id: hiveId,
    name: s.step3.hive_name.trim(),
    path: s.step1.validation.canonical_path,
    color: s.step3.hive_color,
    layout_json: JSON.stringify(s.step2.layout_json),
    current_room_preset: s.step2.selected_room_preset_id,
    init_vrask_memory: s.step1.init_vrask_memory,
    slots: s.step3.slots.map((slot) => ({
      cli_id: slot.cli_id,
      model_variant: orNull(slot.model_variant),
      working_dir: orNull(slot.working_dir),
      custom_command: orNull(slot.custom_command),
    })),
  };
}

let selection = 0;
let saveTimer: ReturnType<typeof setTimeout> | null = null;

function cancelSave() {
  if (saveTimer !== null) clearTimeout(saveTimer);
  saveTimer = null;
}

export const useWizardStore = create<WizardState>()((set, get) => {
  const scheduleSave = () => {
    cancelSave();
    const { step, step1, step2, step3 } = get();
    const payloadJson = JSON.stringify({ step, step1, step2, step3 });
    saveTimer = setTimeout(() => {
      saveTimer = null;
      void hivesApi.saveDraft(step, payloadJson);
    }, DRAFT_DEBOUNCE_MS);
  };
  const change = (partial: Partial<WizardState>) => {
    set(partial);
    scheduleSave();
  };
  // A task's room preset takes the place of the layout choice as soon as step 2 shows and the presets are known.
  const applySeededPreset = () => {
    const s = get();
    const presetId = s.seed?.presetId;
    if (!s.open || s.step !== 2 || !presetId || s.step2.layout_json !== null) return;
    const preset = s.roomPresets.find((r) => r.id === presetId);
    if (!preset) return;
    s.setLayout(preset.layout_json, "room-preset", preset.id);
    change({ step: 3 });
  };
  const refreshLists = () => {
    const s = get();
    void s.refreshRecents();
    void s.refreshBookmarks();
    void s.refreshLayoutLists();
  };

  return {
    open: false,
    draftLoaded: false,
    resumePromptVisible: false,
    seed: null,
    step: 1,
    step1: initialStep1(),
    step2: initialStep2(),
    step3: initialStep3(),
    recents: [],
    bookmarks: [],
    layoutPresets: [],
    recentLayouts: [],
    roomPresets: [],
    discardConfirmVisible: false,
    launching: false,
    launchError: null,
    pendingHiveId: null,

    async openWizard(seed) {
      set({ open: true, draftLoaded: false, seed: seed ?? null, launchError: null, pendingHiveId: null, discardConfirmVisible: false });
      if (seed) {
        cancelSave();
        await hivesApi.clearDraft();
        set({ step: 1, step1: initialStep1(), step2: initialStep2(), step3: { ...initialStep3(), hive_name: (seed.name ?? "").slice(0, HIVE_NAME_MAX) } });
      }
      refreshLists();
      if (seed) {
        set({ draftLoaded: true, resumePromptVisible: false });
        return;
      }
      const draft = await hivesApi.draft();
      if (draft !== null) {
        let parsed: WizardDraft | null = null;
        try {
          parsed = WizardDraftSchema.parse(JSON.parse(draft));
        } catch {
          void hivesApi.clearDraft();
        }
        if (parsed && (parsed.step1.folder_path !== null || parsed.step !== 1)) {
          set({
            step: parsed.step as 1 | 2 | 3,
            step1: parsed.step1,
            ...(parsed.step2 ? { step2: parsed.step2 } : {}),
            ...(parsed.step3 ? { step3: parsed.step3 } : {}),
            resumePromptVisible: true,
            draftLoaded: true,
          });
          return;
        }
      }
      set({ draftLoaded: true, resumePromptVisible: false });
    },

    closeWizard() {
      set({ open: false, resumePromptVisible: false, discardConfirmVisible: false, seed: null });
    },

    requestClose() {
      const s = get();
      if (!isPristine(s)) return set({ discardConfirmVisible: true });
      void s.discardDraft();
      s.closeWizard();
    },

    hideDiscardConfirm() {
      set({ discardConfirmVisible: false });
    },

    resumeDraft() {
      set({ resumePromptVisible: false });
    },

    async discardDraft() {
      // A save still waiting would write the discarded state back.
      cancelSave();
      set({ step: 1, step1: initialStep1(), step2: initialStep2(), step3: initialStep3(), resumePromptVisible: false, pendingHiveId: null });
      await hivesApi.clearDraft();
    },

    setStep(step) {
      change({ step });
      applySeededPreset();
    },

    async selectFolder(path, source) {
      const mine = ++selection;
      change({ step1: { ...get().step1, folder_path: path, source, validation: { status: "validating" } } });
      let validation: Validation;
      try {
        validation = refuseGitInternals((await hivesApi.validateFolder(path)) ?? { status: "error", code: "does_not_exist", message: "validation failed" });
      } catch (error) {
        // The folder was not checked, so it is not known to be usable: it must not be launchable.
        validation = { status: "error", code: "not_readable", message: `Could not check this folder: ${errorText(error)}` };
      }
      if (mine !== selection) return;
      change({ step1: { ...get().step1, validation } });
    },

    setInitMemory(flag) {
      change({ step1: { ...get().step1, init_vrask_memory: flag } });
    },

    async refreshRecents() {
      const list = await hivesApi.recentHives(WIZARD_RECENTS_LIMIT);
      if (list) set({ recents: list });
    },

    async refreshBookmarks() {
      const list = await hivesApi.bookmarks();
      if (list) set({ bookmarks: list });
    },

    async addBookmark(hiveId) {
      const s = get();
      if (!s.bookmarks.some((b) => b.hive_id === hiveId)) {
        // Shown at once; the listing that follows the call replaces it with the stored row.
        const optimistic = { id: `bm_optimistic_${hiveId}`, hive_id: hiveId, pinned_at: Math.floor(Date.now() / 1000) };
        set({ bookmarks: [optimistic, ...s.bookmarks] });
      }
      set({ recents: get().recents.map((r) => (r.hive_id === hiveId ? { ...r, bookmarked: true } : r)) });
      await hivesApi.addBookmark(hiveId);
      await get().refreshBookmarks();
    },

    async removeBookmark(hiveId) {
      set({
        bookmarks: get().bookmarks.filter((b) => b.hive_id !== hiveId),
        recents: get().recents.map((r) => (r.hive_id === hiveId ? { ...r, bookmarked: false } : r)),
      });
      await hivesApi.removeBookmark(hiveId);
    },

    async refreshLayoutLists() {
      const [p, r, rp] = await Promise.all([
        hivesApi.layoutPresets(),
        hivesApi.recentLayouts(RECENT_LAYOUTS_SHOWN),
        hivesApi.roomPresets(),
      ]);
      set({ ...(p ? { layoutPresets: p } : {}), ...(r ? { recentLayouts: r } : {}), ...(rp ? { roomPresets: rp } : {}) });
      applySeededPreset();
    },

    setLayout(layout, source, roomPresetId = null) {
      change({ step2: { layout_json: layout, source, selected_room_preset_id: roomPresetId, terminal_count: paneCount(layout) } });
    },

    async saveLayoutPreset(name, layout) {
      const trimmed = name.trim();
      const tree = LayoutTreeSchema.safeParse(layout);
      if (trimmed === "" || [...trimmed].length > PRESET_NAME_MAX || !tree.success) return;
      const layoutJson = JSON.stringify(tree.data);
      const created = await hivesApi.createLayoutPreset(trimmed, layoutJson);
      // Not stored, but the user still gets the preset for this run.
      const preset: LayoutPreset | null = created.stored
        ? created.preset
        : { id: `lp_local_${Date.now()}`, name: trimmed, layout_json: layoutJson, created_at: Math.floor(Date.now() / 1000) };
      if (preset) set({ layoutPresets: [preset, ...get().layoutPresets] });
    },

    async deleteLayoutPreset(id) {
      set({ layoutPresets: get().layoutPresets.filter((p) => p.id !== id) });
      await hivesApi.deleteLayoutPreset(id);
    },

    setSlots(slots) {
      change({ step3: { ...get().step3, slots: slots.slice(0, get().step2.terminal_count) } });
    },

    updateSlot(index, changes) {
      const { step3 } = get();
      if (index < 0 || index >= step3.slots.length) return;
      change({ step3: { ...step3, slots: step3.slots.map((slot, i) => (i === index ? { ...slot, ...changes } : slot)) } });
    },

    bumpCli(cliId, delta) {
      const { step2, step3 } = get();
      const slots = bumpSlots(step3.slots, cliId, delta, step2.terminal_count);
      if (slots !== step3.slots) change({ step3: { ...step3, slots } });
    },

    removeSlot(index) {
      const { step3 } = get();
      if (index < 0 || index >= step3.slots.length) return;
      change({ step3: { ...step3, slots: step3.slots.filter((_, i) => i !== index) } });
    },

    setCustomCommand(cliId, text) {
      const { step3 } = get();
      change({ step3: { ...step3, slots: withCustomCommand(step3.slots, cliId, text) } });
    },

    setName(name) {
      change({ step3: { ...get().step3, hive_name: name.slice(0, HIVE_NAME_MAX) } });
    },

    setColor(color) {
      change({ step3: { ...get().step3, hive_color: color } });
    },

    async launch() {
      const s = get();
      if (s.launching || !launchableOf(s)) return false;
      set({ launching: true, launchError: null });
      const hiveId = s.pendingHiveId ?? newHiveId();
      set({ pendingHiveId: hiveId });
      try {
        const config = buildLaunchConfig(s, hiveId);
        await hivesApi.launch(config);
        const taskId = s.seed?.taskId;
        if (taskId) {
          await taskLinksApi.setPrimaryHive(taskId, hiveId);
          await taskLinksApi.link(hiveId, taskId);
          await useOpenHivesStore.getState().resume(hiveId);
          useOpenHivesStore.getState().setCurrentTaskId(hiveId, taskId);
        }
        appBus.emit("hive.launched", { hiveId });
        appBus.emit("hive.opened", { hiveId });
        await get().discardDraft();
        get().closeWizard();
        set({ launching: false });
        return true;
      } catch (error) {
        set({ launchError: `Launch failed: ${errorText(error)}`, launching: false });
        return false;
      }
    },
  };
});

/**
 * Opens the wizard to start work on a task: any stored draft is dropped, the hive name and the
 * task's room preset are filled in, and the launched hive becomes the task's primary hive and is
 * linked to it. The arguments are those of a task's "open the wizard" start-working answer.
 */
export function openWizardForTask(seed: { taskId: string; name: string | null; presetId: string | null }): Promise<void> {
  return useWizardStore.getState().openWizard({ taskId: seed.taskId, name: seed.name, presetId: seed.presetId });
}
