import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { appBus } from "../../shell/appBus";
import { installFakeHost, type FakeHost } from "../../testing/fakeHost";
import { formatBytes, gitUrlError, repoNameOf } from "./gitUrl";
import { gridPreset, paneCount, removePane, splitPane, type LayoutTree } from "./layoutTree";
import { distributeSlots, isLaunchable, launchBlocker, quickFill } from "./slots";
import { GIT_INTERNALS_MESSAGE, buildLaunchConfig, useWizardStore } from "./wizardStore";

describe("grid presets", () => {
  it.each([1, 2, 4, 6, 8, 10, 12])("grid of %i has that many panes numbered t0.. in reading order", (n) => {
    const tree = gridPreset(n);
    expect(paneCount(tree)).toBe(n);
    expect(JSON.stringify(tree).match(/"t\d+"/g)).toEqual(Array.from({ length: n }, (_, i) => `"t${i}"`));
  });

  it("builds the 6-pane grid as two rows of three split 2 + 1, and 10 as rows split 3 + 2", () => {
    const six = gridPreset(6).root as any;
    expect(six).toMatchObject({ type: "split", direction: "horizontal", ratio: 0.5 });
    expect(six.children[0]).toMatchObject({ direction: "vertical", ratio: 2 / 3 });
    expect(six.children[0].children[0]).toMatchObject({ direction: "vertical", children: [{ id: "t0" }, { id: "t1" }] });
    expect(six.children[1].children[1]).toEqual({ type: "pane", widget: "terminal", id: "t5" });
    expect((gridPreset(10).root as any).children[0].ratio).toBe(0.6);
  });

  it("splits t0 right into t4 and removing t4 restores the 4-pane grid; the last pane stays", () => {
    const four = gridPreset(4);
    const { tree, newId } = splitPane(four, "t0", "right");
    expect(newId).toBe("t4");
    expect(paneCount(tree)).toBe(5);
    expect(removePane(tree, "t4")).toEqual(four);
    expect(removePane(gridPreset(1), "t0")).toBeNull();
    const down = splitPane(gridPreset(1), "t0", "down");
    expect(down.tree.root).toMatchObject({ direction: "horizontal", ratio: 0.5 });
  });
});

describe("slots", () => {
  it("quick fill modes", () => {
    expect(quickFill("enable-all", ["a", "b"], 5).map((s) => s.cli_id)).toEqual(["a", "b", "a", "b", "a"]);
    expect(quickFill("split-evenly", ["a", "b"], 3).map((s) => s.cli_id)).toEqual(["a", "b", "a"]);
    expect(quickFill("one-of-each", ["a", "b", "c"], 2).map((s) => s.cli_id)).toEqual(["a", "b"]);
    expect(quickFill("enable-all", [], 4)).toEqual([]);
    expect(quickFill("one-of-each", ["a"], 0)).toEqual([]);
  });

  it("distributes a room preset in order and cuts at the pane count", () => {
    expect(distributeSlots([{ cli_id: "a", count: 2 }, { cli_id: "b", count: 3 }], 4).map((s) => s.cli_id)).toEqual(["a", "a", "b", "b"]);
    expect(distributeSlots([{ cli_id: "a", count: 1 }], 3)).toHaveLength(1);
  });

  it("is launchable only with panes, one slot per pane and a name", () => {
    expect(isLaunchable(2, 2, " x ")).toBe(true);
    expect(isLaunchable(2, 3, "x")).toBe(false);
    expect(isLaunchable(0, 0, "x")).toBe(false);
    expect(isLaunchable(1, 1, "   ")).toBe(false);
  });

  it.each<[number, number, string, string | null]>([
    [0, 0, "x", "Choose a layout first."],
    [6, 4, "x", "Give every pane an agent (4 of 6 chosen)."],
    [1, 0, "x", "Give every pane an agent (0 of 1 chosen)."],
    [1, 2, "x", "2 agents for 1 pane: remove 1."],
    [2, 3, "x", "3 agents for 2 panes: remove 1."],
    [2, 2, " ", "Name the hive."],
    [2, 2, "x", null],
  ])("says why %i panes with %i agents named %j cannot launch yet", (panes, agents, name, hint) => {
    expect(launchBlocker(panes, agents, name)).toBe(hint);
  });
});

describe("git URLs", () => {
  it.each([
    ["https://host/owner/repo.git", null, "repo"],
    ["git@host:owner/repo.git", null, "repo"],
    ["ssh://host/owner/", null, null],
    ["ftp://host/repo", "Not a valid Git URL", null],
    ["   ", null, null],
  ])("%s", (url, error, name) => {
    expect(gitUrlError(url)).toBe(error);
    expect(repoNameOf(url)).toBe(name);
  });

  it("writes sizes in B, KB and MB", () => {
    expect([formatBytes(1023), formatBytes(1536), formatBytes(3 * 1048576)]).toEqual(["1023 B", "1.5 KB", "3.0 MB"]);
  });
});

let host: FakeHost;
const initial = useWizardStore.getState();
beforeEach(() => {
  host = installFakeHost({ wizard_draft_save: () => null, wizard_draft_clear: () => null, app_kv_set: () => null });
  useWizardStore.setState(initial, true);
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  delete window.__QUELLORN__;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("folder selection", () => {
  it("a failed validation call leaves the folder invalid, so the wizard cannot launch it", async () => {
    host.handlers.folder_validate = () => {
      throw { code: "io", message: "permission denied" };
    };
    await useWizardStore.getState().selectFolder("/srv/p", "browse");
    const s = useWizardStore.getState();
    expect(s.step1.validation).toMatchObject({ status: "error", message: "Could not check this folder: permission denied" });
    useWizardStore.setState({ step2: { layout_json: gridPreset(1), source: "grid-preset", selected_room_preset_id: null, terminal_count: 1 }, step3: { slots: [{ cli_id: "claude" }], hive_name: "p", hive_color: "jade" } });
    expect(await useWizardStore.getState().launch()).toBe(false);
    expect(useWizardStore.getState().launchError).toBe("Launch failed: step1 not validated");
    expect(host.callsOf("hive_launch")).toEqual([]);
  });

  it.each([
    ["/work/app/.git", false],
    ["/work/app/.git/refs", false],
    ["/work/app", true],
    ["/work/app.git", true],
    ["/work/.github", true],
  ])("takes %s as a hive folder: %s", async (path, ok) => {
    host.handlers.folder_validate = () => ({ status: "ok", canonical_path: path, basename: path.split("/").pop() });
    await useWizardStore.getState().selectFolder(path, "browse");
    const { validation } = useWizardStore.getState().step1;
    if (ok) expect(validation).toMatchObject({ status: "ok", canonical_path: path });
    else expect(validation).toEqual({ status: "error", code: "git_internals", message: GIT_INTERNALS_MESSAGE });
  });

  it("keeps the latest selection's answer when an earlier one answers last", async () => {
    let releaseA: (v: unknown) => void = () => {};
    host.handlers.folder_validate = (a) =>
      a.path === "/a" ? new Promise((r) => (releaseA = r)) : { status: "ok", canonical_path: "/b", basename: "b" };
    const first = useWizardStore.getState().selectFolder("/a", "browse");
    await useWizardStore.getState().selectFolder("/b", "recent");
    releaseA({ status: "ok", canonical_path: "/a", basename: "a" });
    await first;
    expect(useWizardStore.getState().step1).toMatchObject({ folder_path: "/b", validation: { canonical_path: "/b" } });
  });

  it("saves one draft per quiet quarter second with the state when scheduled", async () => {
    vi.useFakeTimers();
    const s = useWizardStore.getState();
    s.setName("one");
    vi.advanceTimersByTime(200);
    s.setName("two");
    s.setStep(2);
    vi.advanceTimersByTime(249);
    expect(host.callsOf("wizard_draft_save")).toEqual([]);
    vi.advanceTimersByTime(1);
    const saves = host.callsOf("wizard_draft_save");
    expect(saves).toHaveLength(1);
    expect(saves[0]!.step).toBe(2);
    expect(JSON.parse(String(saves[0]!.payloadJson)).step3.hive_name).toBe("two");
  });
});

describe("launch", () => {
  const ready = (): Parameters<typeof buildLaunchConfig>[0] => ({
    step1: { folder_path: "/p", source: "browse", init_vrask_memory: false, validation: { status: "ok", canonical_path: "/real/p", basename: "p" } },
    step2: { layout_json: gridPreset(2) as LayoutTree, source: "grid-preset", selected_room_preset_id: null, terminal_count: 2 },
    step3: { slots: [{ cli_id: "claude", model_variant: "" }, { cli_id: "codex", custom_command: "codex --x" }], hive_name: "  Proj ", hive_color: "sky" },
  });

  it("builds the config from the validated path with empty slot texts as null", () => {
    expect(buildLaunchConfig(ready(), "h1")).toMatchObject({
      hive_id: "h1", name: "Proj", path: "/real/p", color: "sky", init_vrask_memory: false,
      slots: [{ cli_id: "claude", model_variant: null, working_dir: null, custom_command: null }, { cli_id: "codex", custom_command: "codex --x" }],
    });
    expect(() => buildLaunchConfig({ ...ready(), step2: { ...ready().step2, layout_json: null } }, "h")).toThrow("step2 layout missing");
  });

  it("a retried launch reuses the hive id; success closes the wizard and clears the draft", async () => {
    useWizardStore.setState({ ...ready(), open: true });
    host.handlers.hive_launch = () => {
      throw { kind: "vrask_memory_init", message: "read-only" };
    };
    expect(await useWizardStore.getState().launch()).toBe(false);
    expect(useWizardStore.getState()).toMatchObject({ launchError: "Launch failed: read-only", open: true, launching: false });
    host.handlers.hive_launch = (a) => ({ hive_id: (a.config as { hive_id: string }).hive_id, slot_ids: [] });
    const launched = vi.fn();
    const off = appBus.on("hive.launched", launched);
    expect(await useWizardStore.getState().launch()).toBe(true);
    off();
    const ids = host.callsOf("hive_launch").map((c) => (c.config as { hive_id: string }).hive_id);
    expect(ids[0]).toBe(ids[1]);
    expect(launched.mock.calls).toEqual([[{ hiveId: ids[0] }]]);
    expect(useWizardStore.getState()).toMatchObject({ open: false, step: 1 });
    expect(host.callsOf("wizard_draft_clear")).toHaveLength(1);
  });
});
