import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useOpenHivesStore } from "../../shell/hives/openHivesStore";
import { installFakeHost, type FakeHost } from "../../testing/fakeHost";
import { gridPreset, type LayoutTree } from "./layoutTree";
import { bookmarkedRows } from "./StepFolder";
import { buildLaunchConfig, openWizardForTask, useWizardStore, type Step1 } from "./wizardStore";

const okFolder: Step1 = { folder_path: "/p", source: "browse", init_vrask_memory: true, validation: { status: "ok", canonical_path: "/real/p", basename: "p" } };
const grid = (n: number) => gridPreset(n) as LayoutTree;
const roomPreset = (id: string, layout: LayoutTree) => ({
  id, name: "Pair", description: "two", layout_json: layout, default_cli_distribution: [{ cli_id: "claude", count: 2 }], queen_mode: "standby", is_builtin: true,
});
const flush = () => new Promise((r) => setTimeout(r, 0));

let host: FakeHost;
const initialWizard = useWizardStore.getState();
const initialHives = useOpenHivesStore.getState();
beforeEach(() => {
  host = installFakeHost({
    wizard_draft_save: () => null,
    wizard_draft_clear: () => null,
    wizard_draft_get: () => null,
    recent_hives_list: () => [],
    bookmarks_list: () => [],
    layout_presets_list: () => [],
    recent_layouts_list: () => [],
    room_presets_list: () => [],
    app_kv_set: () => null,
  });
  useWizardStore.setState(initialWizard, true);
  useOpenHivesStore.setState(initialHives, true);
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  delete window.__QUELLORN__;
  vi.useRealTimers();
});

describe("worker slots", () => {
  beforeEach(() => useWizardStore.getState().setLayout(grid(4), "grid-preset"));
  const ids = () => useWizardStore.getState().step3.slots.map((s) => s.cli_id);

  it("bumps a CLI only while panes are free and drops its last slot on minus", () => {
    const s = useWizardStore.getState();
    s.bumpCli("codex", -1);
    expect(ids()).toEqual([]);
    for (const id of ["claude", "codex", "claude", "claude", "codex"]) s.bumpCli(id, 1);
    expect(ids()).toEqual(["claude", "codex", "claude", "claude"]);
    s.bumpCli("claude", -1);
    expect(ids()).toEqual(["claude", "codex", "claude"]);
    s.setLayout(grid(1), "grid-preset");
    s.bumpCli("aider", 1);
    expect(ids()).toEqual(["claude", "codex", "claude"]);
  });

  it("carries each slot's model, folder and the CLI's custom command into the launch config, empty texts as null", () => {
    const s = useWizardStore.getState();
    s.setSlots([{ cli_id: "claude" }, { cli_id: "codex" }, { cli_id: "claude" }, { cli_id: "aider" }, { cli_id: "aider" }]);
    expect(ids()).toHaveLength(4);
    s.updateSlot(0, { model_variant: "opus" });
    s.updateSlot(1, { working_dir: "/real/p/api" });
    s.updateSlot(2, { model_variant: "" });
    s.updateSlot(9, { model_variant: "ghost" });
    s.setCustomCommand("claude", "claude --fast");
    s.setCustomCommand("codex", "x");
    s.setCustomCommand("codex", "");
    s.removeSlot(3);
    const config = buildLaunchConfig({ ...useWizardStore.getState(), step1: okFolder }, "h1");
    expect(config.slots).toEqual([
      { cli_id: "claude", model_variant: "opus", working_dir: null, custom_command: "claude --fast" },
      { cli_id: "codex", model_variant: null, working_dir: "/real/p/api", custom_command: null },
      { cli_id: "claude", model_variant: null, working_dir: null, custom_command: "claude --fast" },
    ]);
  });
});

describe("layout presets", () => {
  const stored = (id: string, name: string, created_at = 5) => ({ id, name, layout_json: JSON.stringify(grid(2)), created_at });

  it("saves under the trimmed name with the layout's own text and puts the answer first", async () => {
    host.handlers.layout_presets_create = (a) => {
      const input = a.input as { name: string; layout_json: string };
      return { id: "lp_new", name: input.name, layout_json: input.layout_json, created_at: 9 };
    };
    useWizardStore.setState({ layoutPresets: [stored("lp_old", "Old")] });
    await useWizardStore.getState().saveLayoutPreset("  Grid  ", grid(6));
    expect(host.callsOf("layout_presets_create")).toEqual([{ input: { name: "Grid", layout_json: JSON.stringify(grid(6)) } }]);
    expect(useWizardStore.getState().layoutPresets.map((p) => p.id)).toEqual(["lp_new", "lp_old"]);
  });

  it.each([
    ["a blank name", "   ", grid(2)],
    ["a layout that is no tree", "Mine", { version: 2, root: null }],
  ])("saves nothing for %s", async (_, name, layout) => {
    host.handlers.layout_presets_create = () => stored("lp_x", "x");
    await useWizardStore.getState().saveLayoutPreset(name, layout);
    expect(host.callsOf("layout_presets_create")).toEqual([]);
    expect(useWizardStore.getState().layoutPresets).toEqual([]);
  });

  it("keeps a failed save as a local preset for this run and adds nothing for a malformed answer", async () => {
    host.handlers.layout_presets_create = () => {
      throw { kind: "sqlite", message: "disk full" };
    };
    await useWizardStore.getState().saveLayoutPreset("Mine", grid(2));
    const [local] = useWizardStore.getState().layoutPresets;
    expect(local).toMatchObject({ name: "Mine", layout_json: JSON.stringify(grid(2)) });
    expect(local!.id).toMatch(/^lp_local_\d+$/);
    host.handlers.layout_presets_create = () => ({ id: 7 });
    await useWizardStore.getState().saveLayoutPreset("Other", grid(2));
    expect(useWizardStore.getState().layoutPresets).toHaveLength(1);
  });

  it("removes a preset at once and asks the backend to delete it; lists keep valid rows and survive a failed listing", async () => {
    host.handlers.layout_presets_list = () => [stored("lp_a", "A"), { id: "lp_bad" }, stored("lp_b", "B")];
    host.handlers.layout_presets_delete = () => {
      throw "gone";
    };
    await useWizardStore.getState().refreshLayoutLists();
    expect(useWizardStore.getState().layoutPresets.map((p) => p.id)).toEqual(["lp_a", "lp_b"]);
    expect(host.callsOf("recent_layouts_list")).toEqual([{ limit: 5 }]);
    await useWizardStore.getState().deleteLayoutPreset("lp_a");
    expect(host.callsOf("layout_presets_delete")).toEqual([{ id: "lp_a" }]);
    expect(useWizardStore.getState().layoutPresets.map((p) => p.id)).toEqual(["lp_b"]);
    host.handlers.layout_presets_list = () => {
      throw "db locked";
    };
    await useWizardStore.getState().refreshLayoutLists();
    expect(useWizardStore.getState().layoutPresets.map((p) => p.id)).toEqual(["lp_b"]);
  });
});

describe("opening from a task", () => {
  it("drops the draft, prefills the name, applies the room preset after step 1 and links the launched hive to the task", async () => {
    host.handlers.room_presets_list = () => [roomPreset("rp_pair", grid(2))];
    useWizardStore.setState({ step: 3, step3: { slots: [{ cli_id: "aider" }], hive_name: "left over", hive_color: "red" } });
    await openWizardForTask({ taskId: "task-1", name: "n".repeat(60), presetId: "rp_pair" });
    await flush();
    let s = useWizardStore.getState();
    expect(host.callsOf("wizard_draft_clear")).toHaveLength(1);
    expect(host.callsOf("wizard_draft_get")).toEqual([]);
    expect(s).toMatchObject({ open: true, step: 1, draftLoaded: true, resumePromptVisible: false, seed: { taskId: "task-1", presetId: "rp_pair" } });
    expect(s.step3).toEqual({ slots: [], hive_name: "n".repeat(48), hive_color: "jade" });
    expect(s.roomPresets.map((r) => r.id)).toEqual(["rp_pair"]);

    s.step1 = okFolder;
    useWizardStore.setState({ step1: okFolder });
    useWizardStore.getState().setStep(2);
    s = useWizardStore.getState();
    expect(s.step).toBe(3);
    expect(s.step2).toEqual({ layout_json: grid(2), source: "room-preset", selected_room_preset_id: "rp_pair", terminal_count: 2 });

    const order: string[] = [];
    host.handlers.hive_launch = (a) => ({ hive_id: (a.config as { hive_id: string }).hive_id, slot_ids: [] });
    host.handlers.task_set_primary_hive = () => (order.push("primary"), null);
    host.handlers.hive_link_task = () => (order.push("link"), "task-1");
    host.handlers.hive_get = (a) => ({ id: a.id, name: "n", path: "/real/p", color: "jade", layout_json: null, current_room_preset: "rp_pair", shell_path: null, created_at: 1, updated_at: 1, archived_at: null, current_task_id: null });
    useWizardStore.getState().setSlots([{ cli_id: "claude" }, { cli_id: "claude" }]);
    expect(await useWizardStore.getState().launch()).toBe(true);
    const hiveId = (host.callsOf("hive_launch")[0]!.config as { hive_id: string; current_room_preset: string }).hive_id;
    expect(host.callsOf("hive_launch")[0]!.config).toMatchObject({ current_room_preset: "rp_pair" });
    expect(order).toEqual(["primary", "link"]);
    expect(host.callsOf("task_set_primary_hive")).toEqual([{ taskId: "task-1", hiveId }]);
    expect(host.callsOf("hive_link_task")).toEqual([{ hiveId, taskId: "task-1" }]);
    expect(useOpenHivesStore.getState().hives.find((h) => h.id === hiveId)?.currentTaskId).toBe("task-1");
    expect(useWizardStore.getState()).toMatchObject({ open: false, seed: null });
  });

  it("stays on the layout step when the task's preset is unknown, and a launch without a task links nothing", async () => {
    await openWizardForTask({ taskId: "task-2", name: null, presetId: "rp_gone" });
    await flush();
    useWizardStore.setState({ step1: okFolder });
    useWizardStore.getState().setStep(2);
    expect(useWizardStore.getState()).toMatchObject({ step: 2, step2: { layout_json: null } });
    expect(useWizardStore.getState().step3.hive_name).toBe("");

    await useWizardStore.getState().openWizard();
    useWizardStore.setState({ step1: okFolder });
    useWizardStore.getState().setLayout(grid(1), "grid-preset");
    useWizardStore.getState().setSlots([{ cli_id: "claude" }]);
    useWizardStore.getState().setName("plain");
    host.handlers.hive_launch = (a) => ({ hive_id: (a.config as { hive_id: string }).hive_id, slot_ids: [] });
    expect(await useWizardStore.getState().launch()).toBe(true);
    expect(host.callsOf("task_set_primary_hive")).toEqual([]);
    expect(host.callsOf("hive_link_task")).toEqual([]);
  });
});

describe("drafts", () => {
  const draft = (payload: unknown) => () => ({ user_id: "local", step: 3, payload_json: JSON.stringify(payload), updated_at: 1 });
  const slots = [
    { cli_id: "claude", model_variant: "opus", working_dir: "/real/p/web", custom_command: "claude --fast" },
    { cli_id: "codex", model_variant: null, working_dir: null, custom_command: null },
  ];

  it("resumes a draft with each slot's own settings, and the next launch sends them", async () => {
    host.handlers.wizard_draft_get = draft({
      step: 3, step1: okFolder,
      step2: { layout_json: grid(2), source: "grid-preset", selected_room_preset_id: null, terminal_count: 2 },
      step3: { slots, hive_name: "resumed", hive_color: "sky" },
    });
    await useWizardStore.getState().openWizard();
    expect(useWizardStore.getState()).toMatchObject({ resumePromptVisible: true, step: 3, step3: { slots, hive_name: "resumed" } });
    useWizardStore.getState().resumeDraft();
    expect(buildLaunchConfig(useWizardStore.getState(), "h").slots).toEqual(slots);
  });

  it.each([
    ["a colour that is no hive colour", { hive_name: "x", hive_color: "mauve", slots: [] }],
    ["a name over 48 characters", { hive_name: "x".repeat(49), hive_color: "jade", slots: [] }],
    ["a slot without a CLI", { hive_name: "x", hive_color: "jade", slots: [{ model_variant: "m" }] }],
    ["a slot of a CLI this version does not know", { hive_name: "x", hive_color: "jade", slots: [{ cli_id: "claude" }, { cli_id: "gemini" }] }],
  ])("clears a draft with %s and starts without the prompt", async (_, step3) => {
    host.handlers.wizard_draft_get = draft({ step: 3, step1: okFolder, step3 });
    await useWizardStore.getState().openWizard();
    await flush();
    expect(useWizardStore.getState()).toMatchObject({ resumePromptVisible: false, draftLoaded: true, step: 1 });
    expect(host.callsOf("wizard_draft_clear")).toHaveLength(1);
  });
});

describe("closing", () => {
  it("closes a pristine wizard at once and asks before dropping progress", async () => {
    await useWizardStore.getState().openWizard();
    useWizardStore.getState().requestClose();
    expect(useWizardStore.getState()).toMatchObject({ open: false, discardConfirmVisible: false });

    await useWizardStore.getState().openWizard();
    useWizardStore.getState().setInitMemory(false);
    useWizardStore.getState().requestClose();
    expect(useWizardStore.getState()).toMatchObject({ open: true, discardConfirmVisible: true });
    useWizardStore.getState().hideDiscardConfirm();
    expect(useWizardStore.getState().discardConfirmVisible).toBe(false);
  });
});

describe("folder step bookmarks", () => {
  const recent = (id: string, bookmarked = false) => ({ hive_id: id, path: `/p/${id}`, name: id, color: "jade", layout_json: null, cli_distribution_json: null, last_opened_at: 1, bookmarked });

  it("marks a bookmark at once, keeps the stored rows after the call, and lists bookmarked recents in bookmark order", async () => {
    host.handlers.recent_hives_list = () => [recent("a"), recent("b"), { hive_id: 5 }];
    let stored = [{ id: "bm_1", hive_id: "b", pinned_at: 1 }];
    host.handlers.bookmarks_list = () => stored;
    host.handlers.bookmarks_add = (a) => {
      stored = [{ id: "bm_2", hive_id: String(a.hiveId), pinned_at: 2 }, ...stored];
      return stored[0];
    };
    host.handlers.bookmarks_remove = () => null;
    const s = useWizardStore.getState();
    await Promise.all([s.refreshRecents(), s.refreshBookmarks()]);
    expect(host.callsOf("recent_hives_list")).toEqual([{ limit: 10 }]);
    expect(useWizardStore.getState().recents.map((r) => r.hive_id)).toEqual(["a", "b"]);

    const adding = s.addBookmark("a");
    expect(useWizardStore.getState().bookmarks[0]).toMatchObject({ id: "bm_optimistic_a", hive_id: "a" });
    expect(useWizardStore.getState().recents[0]!.bookmarked).toBe(true);
    await adding;
    let after = useWizardStore.getState();
    expect(after.bookmarks.map((b) => b.id)).toEqual(["bm_2", "bm_1"]);
    expect(bookmarkedRows(after.recents, after.bookmarks).map((r) => r.hive_id)).toEqual(["a", "b"]);

    await s.removeBookmark("a");
    after = useWizardStore.getState();
    expect(host.callsOf("bookmarks_remove")).toEqual([{ hiveId: "a" }]);
    expect(after.recents[0]!.bookmarked).toBe(false);
    expect(bookmarkedRows(after.recents, after.bookmarks).map((r) => r.hive_id)).toEqual(["b"]);
  });
});
