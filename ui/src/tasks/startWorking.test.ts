import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useWizardStore } from "../hives-home/wizard/wizardStore";
import { appBus } from "../shell/appBus";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { localHiveName, localStartAction, startButtonLabel, startWorking } from "./startWorking";
import { readStartAction } from "./taskLinksApi";
import { makeHive, makeTask, resetTaskStores } from "./testTasks";

describe("the local hive name of a task", () => {
  it.each([
    ["Fix: Login page (part 2)!", "task_1", "fix-login-page-part-2"],
    ["Ünïcode façade", "task_1", "n-code-fa-ade"],
    ["a".repeat(60), "task_1", "a".repeat(48)],
    [`${"a1".repeat(24)} tail`, "task_1", "a1".repeat(24)],
    [`${"b".repeat(47)} more`, "task_1", `${"b".repeat(47)}-`],
    ["--Trailing dashes--", "task_1", "trailing-dashes"],
    ["?!…", "task_0f8e2a91-77aa", "task-0f8e2a91"],
    ["", "abc", "task-abc"],
    ["   ", "task_task_xyz", "task-task_xyz"],
  ])("%j (id %s) → %s", (title, id, name) => {
    expect(localHiveName(title, id)).toBe(name);
  });
});

describe("the local decision and the button's text", () => {
  const hives = [makeHive("h1", { name: "orchard" })];
  it.each([
    ["its hive is listed", { hive_id: "h1" }, { kind: "resume", hiveId: "h1" }, "Open Hive: «orchard»"],
    ["its hive is not listed", { hive_id: "gone", room_preset_id: "rp_x" }, { kind: "wizard", taskId: "t1", name: "plant-pears", presetId: "rp_x" }, "Start working"],
    ["it has no hive", { hive_id: null }, { kind: "wizard", taskId: "t1", name: "plant-pears", presetId: null }, "Start working"],
  ])("a task whose %s", (_what, extra, action, label) => {
    const decided = localStartAction(makeTask("t1", { title: "Plant pears", ...extra }), hives);
    expect(decided).toEqual(action);
    expect(startButtonLabel(decided, hives)).toBe(label);
  });

  it("maps the backend's two answers and refuses anything else", () => {
    expect(readStartAction({ kind: "resume_hive", hive_id: "h9" })).toEqual({ kind: "resume", hiveId: "h9" });
    expect(readStartAction({ kind: "open_wizard_seeded", preset_id: null, name: "n", task_id: "t" })).toEqual({ kind: "wizard", taskId: "t", name: "n", presetId: null });
    expect(() => readStartAction({ kind: "resume_hive" })).toThrow();
    expect(() => readStartAction("resume_hive")).toThrow();
  });
});

describe("start working", () => {
  let host: FakeHost;
  const wizardOpen = vi.fn();
  beforeEach(() => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    host = installFakeHost({ hive_link_task: (a) => a.taskId, wizard_draft_clear: () => null });
    resetTaskStores([], [makeHive("h1", { name: "orchard" }), makeHive("h2")], "h2");
    wizardOpen.mockReset();
    useWizardStore.setState({ openWizard: wizardOpen });
  });
  afterEach(() => {
    delete window.__QUELLORN__;
    vi.restoreAllMocks();
  });

  it("resumes the hive the backend names, then links it and focuses it on the task", async () => {
    host.handlers.task_start_working = () => ({ kind: "resume_hive", hive_id: "h1" });
    const opened = vi.fn();
    const off = appBus.on("hive.opened", opened);
    await startWorking(makeTask("t1", { hive_id: "h1" }));
    off();
    expect(useOpenHivesStore.getState().currentHiveId).toBe("h1");
    expect(opened).toHaveBeenCalledTimes(1);
    expect(host.callsOf("hive_link_task")).toEqual([{ hiveId: "h1", taskId: "t1" }]);
    expect(useOpenHivesStore.getState().hives[0]!.currentTaskId).toBe("t1");
    expect(wizardOpen).not.toHaveBeenCalled();
  });

  it("opens the wizard seeded with the backend's name, task and preset", async () => {
    host.handlers.task_start_working = () => ({ kind: "open_wizard_seeded", preset_id: "rp_1", name: "from-backend", task_id: "t1" });
    await startWorking(makeTask("t1", { hive_id: "h1", title: "Local name" }));
    expect(wizardOpen).toHaveBeenCalledWith({ taskId: "t1", name: "from-backend", presetId: "rp_1" });
    expect(host.callsOf("hive_link_task")).toEqual([]);
  });

  it.each([
    ["fails", () => {
      throw { kind: "not_found", message: "task t1" };
    }],
    ["answers something else", () => ({ kind: "teleport" })],
  ])("uses the local decision when the backend %s", async (_what, handler) => {
    host.handlers.task_start_working = handler;
    await startWorking(makeTask("t1", { hive_id: "h1" }));
    expect(useOpenHivesStore.getState().currentHiveId).toBe("h1");
    expect(host.callsOf("hive_link_task")).toEqual([{ hiveId: "h1", taskId: "t1" }]);

    await startWorking(makeTask("t2", { hive_id: null, title: "!!", room_preset_id: "rp_2" }));
    expect(wizardOpen).toHaveBeenCalledWith({ taskId: "t2", name: "task-t2", presetId: "rp_2" });
    expect(console.error).toHaveBeenCalledWith("[tasks] task_start_working failed", expect.anything());
  });

  it("links nothing when the hive to resume cannot be opened", async () => {
    host.handlers.task_start_working = () => ({ kind: "resume_hive", hive_id: "archived" });
    host.handlers.hive_get = () => {
      throw { kind: "not_found", message: "hive archived" };
    };
    await startWorking(makeTask("t1", { hive_id: "archived" }));
    expect(host.callsOf("hive_link_task")).toEqual([]);
    expect(useOpenHivesStore.getState().currentHiveId).toBe("h2");
  });
});
