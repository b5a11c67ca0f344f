// The questions asked before a pane, the window or the session closes, against the
// page's real stores and a stand-in host that says what runs in each terminal.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DockviewApi } from "dockview";
import { useSessionStore } from "../../account-billing/sessionStore";
import { installFakeFetch, installFakeHost, tokenCommands, type FakeHost } from "../../testing/fakeHost";
import { makeFakeEmulator } from "../../workers-terminals/terminal/fakeEmulator";
import { liveTerminals } from "../../workers-terminals/terminal/liveTerminals";
import { useTerminalRegistry } from "../../workers-terminals/terminal/terminalRegistry";
import { gridRegistry } from "../grid/gridRegistry";
import { useOpenHivesStore, type OpenHive } from "../hives/openHivesStore";
import { useWorkerCounts } from "../hives/workerCounts";
import { closeHiveIntro } from "../titlebar/CloseHiveDialog";
import { closePanelAsking, installWindowCloseGuard, signOutAsking } from "./closeGuards";
import { runningWork } from "./runningWork";
import { useStopWorkStore } from "./stopWorkStore";

const settle = () => new Promise((r) => setTimeout(r, 0));

// What pty_foreground answers per session: a program, null (the shell at its prompt),
// or a failure.
type Foreground = { name: string } | null | { fails: unknown };
let foreground: Record<string, Foreground>;
let host: FakeHost;

function openHive(id: string, name: string): OpenHive {
  return { id, name, path: `/p/${id}`, color: "jade", createdAt: 0, updatedAt: 0, layoutJson: null, cwd: `/p/${id}`, shell: null, currentRoomPreset: null, currentTaskId: null };
}

// A terminal on screen in `paneId` of `hiveId`, shown under `title` in its grid.
function terminal(ptyId: string, hiveId: string, paneId: string, title: string) {
  liveTerminals.set(ptyId, {
    ptyId,
    hiveId,
    paneIndex: 0,
    paneId,
    emulator: makeFakeEmulator(),
    binding: { counters: () => ({ inFlight: 0, dropped: 0, totalWritten: 0, totalDropped: 0 }), dispose: () => {} },
  });
  const titles = ((gridRegistry.get(hiveId) as unknown as { titles?: Map<string, string> })?.titles ?? new Map<string, string>());
  titles.set(paneId, title);
  gridRegistry.set(hiveId, { titles, getPanel: (id: string) => (titles.has(id) ? { title: titles.get(id) } : undefined) } as unknown as DockviewApi);
}

beforeEach(() => {
  foreground = {};
  host = installFakeHost({
    pty_foreground: (args) => {
      const answer = foreground[String(args.id)];
      if (answer === undefined) throw { kind: "not_found", message: `pty not found: ${String(args.id)}` };
      if (answer !== null && "fails" in answer) throw answer.fails;
      return answer === null ? null : { pgid: 4242, name: answer.name };
    },
    "plugin:window|close": () => null,
  });
  liveTerminals.clear();
  gridRegistry.clear();
  useTerminalRegistry.setState({ terminals: new Map() });
  useWorkerCounts.setState({ counts: {} });
  useStopWorkStore.setState({ question: null, answer: null });
  useOpenHivesStore.setState({ hives: [openHive("orchard", "Orchard"), openHive("barn", "Barn")], currentHiveId: "orchard", homeView: false, loaded: true });
});

afterEach(() => {
  delete window.__QUELLORN__;
});

describe("closing a pane", () => {
  const panel = (id: string, title: string) => ({ id, title, api: { close: vi.fn() } });

  it.each([
    { name: "a pane without a terminal", setup: () => {} },
    { name: "a shell at its prompt", setup: () => (foreground.t1 = null) },
    { name: "a session that has ended", setup: () => {} },
    { name: "a session the host cannot answer for", setup: () => (foreground.t1 = { fails: "the command bridge gave no answer" }) },
  ])("closes at once: $name", async ({ name, setup }) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    if (name !== "a pane without a terminal") terminal("t1", "orchard", "orchard:terminal:0", "Terminal 1");
    setup();
    const pane = panel("orchard:terminal:0", "Terminal 1");
    await closePanelAsking("orchard", pane, () => true);
    expect(pane.api.close).toHaveBeenCalledTimes(1);
    expect(useStopWorkStore.getState().question).toBeNull();
  });

  it("asks what will stop, keeps the pane on Keep open and closes it on Close pane", async () => {
    terminal("t1", "orchard", "orchard:terminal:0", "Terminal 1");
    terminal("t2", "orchard", "orchard:terminal:1", "Terminal 2");
    foreground.t1 = { name: "vim" };
    foreground.t2 = { name: "htop" };
    const pane = panel("orchard:terminal:0", "Terminal 1");

    const kept = closePanelAsking("orchard", pane, () => true);
    await vi.waitFor(() => expect(useStopWorkStore.getState().question).not.toBeNull());
    expect(useStopWorkStore.getState().question).toEqual({
      title: "Close Terminal 1?",
      intro: "This program is still running and will be stopped:",
      items: ["vim"],
      keepLabel: "Keep open",
      confirmLabel: "Close pane",
    });
    useStopWorkStore.getState().respond(false);
    await kept;
    expect(pane.api.close).not.toHaveBeenCalled();

    const closed = closePanelAsking("orchard", pane, () => true);
    await vi.waitFor(() => expect(useStopWorkStore.getState().question).not.toBeNull());
    useStopWorkStore.getState().respond(true);
    await closed;
    expect(pane.api.close).toHaveBeenCalledTimes(1);
  });

  it("names a worker by its agent CLI, and closes nothing that went away while asking", async () => {
    terminal("w1", "orchard", "orchard:worker:s1", "claude");
    useTerminalRegistry.getState().register("w1", "orchard", 0, "claude");
    // An agent CLI written in JavaScript runs as "node".
    foreground.w1 = { name: "node" };
    const pane = panel("orchard:worker:s1", "claude");
    let there = true;
    const closing = closePanelAsking("orchard", pane, () => there);
    await vi.waitFor(() => expect(useStopWorkStore.getState().question?.items).toEqual(["claude (worker)"]));
    there = false;
    useStopWorkStore.getState().respond(true);
    await closing;
    expect(pane.api.close).not.toHaveBeenCalled();
  });
});

describe("closing the window", () => {
  let uninstall: () => void;
  beforeEach(() => {
    uninstall = installWindowCloseGuard();
  });
  afterEach(() => uninstall());

  it("keeps the window open while it looks, then closes it when nothing runs", async () => {
    foreground.t1 = null;
    terminal("t1", "orchard", "orchard:terminal:0", "Terminal 1");
    expect(host.closeRequested()).toBe(true);
    await vi.waitFor(() => expect(host.callsOf("plugin:window|close")).toEqual([{ label: "main" }]));
    expect(useStopWorkStore.getState().question).toBeNull();
    // The page's own close comes back as a request: now it may go ahead.
    expect(host.closeRequested()).toBe(false);
  });

  it("lists what runs in every hive; Keep open keeps it, Quit anyway closes it", async () => {
    terminal("t1", "orchard", "orchard:terminal:0", "Terminal 1");
    terminal("t2", "barn", "barn:terminal:1", "Terminal 2");
    terminal("t3", "barn", "barn:terminal:2", "Terminal 3");
    foreground.t1 = { name: "vim" };
    foreground.t2 = null;
    foreground.t3 = { name: "less" };

    expect(host.closeRequested()).toBe(true);
    await vi.waitFor(() => expect(useStopWorkStore.getState().question).not.toBeNull());
    expect(useStopWorkStore.getState().question).toMatchObject({
      title: "Quit Quellorn?",
      items: ["vim in Terminal 1 (Orchard)", "less in Terminal 3 (Barn)"],
      keepLabel: "Keep open",
      confirmLabel: "Quit anyway",
    });
    // Another request while the question is open (the window manager's close pressed
    // again) keeps the window and asks nothing more.
    expect(host.closeRequested()).toBe(true);
    useStopWorkStore.getState().respond(false);
    await settle();
    expect(host.callsOf("plugin:window|close")).toEqual([]);

    expect(host.closeRequested()).toBe(true);
    await vi.waitFor(() => expect(useStopWorkStore.getState().question).not.toBeNull());
    useStopWorkStore.getState().respond(true);
    await vi.waitFor(() => expect(host.callsOf("plugin:window|close")).toHaveLength(1));
    expect(host.closeRequested()).toBe(false);
  });

  it("once removed, the host closes the window without asking the page", () => {
    uninstall();
    expect(host.closeRequested()).toBe(false);
  });
});

describe("signing out", () => {
  beforeEach(() => {
    const tokens = tokenCommands("tok");
    Object.assign(host.handlers, tokens);
    useSessionStore.getState().setSession({ token: "tok", user: { id: "u1", email: "ada@example.com", name: "Ada" } });
    installFakeFetch({ "POST /auth/sign-out": { body: {} } });
  });

  it("asks while a program runs and stays signed in on Stay signed in", async () => {
    terminal("t1", "barn", "barn:terminal:0", "Terminal 1");
    foreground.t1 = { name: "cargo" };
    const signingOut = signOutAsking();
    await vi.waitFor(() => expect(useStopWorkStore.getState().question).not.toBeNull());
    expect(useStopWorkStore.getState().question).toMatchObject({
      title: "Sign out?",
      items: ["cargo in Terminal 1 (Barn)"],
      keepLabel: "Stay signed in",
      confirmLabel: "Sign out anyway",
    });
    useStopWorkStore.getState().respond(false);
    await signingOut;
    expect(useSessionStore.getState().token).toBe("tok");
    expect(host.callsOf("auth_token_clear")).toEqual([]);
  });

  it.each([
    { name: "signs out at once when nothing runs", running: false },
    { name: "signs out on Sign out anyway", running: true },
  ])("$name", async ({ running }) => {
    terminal("t1", "barn", "barn:terminal:0", "Terminal 1");
    foreground.t1 = running ? { name: "cargo" } : null;
    const signingOut = signOutAsking();
    if (running) {
      await vi.waitFor(() => expect(useStopWorkStore.getState().question).not.toBeNull());
      useStopWorkStore.getState().respond(true);
    }
    await signingOut;
    expect(useSessionStore.getState().token).toBeNull();
    expect(host.callsOf("auth_token_clear")).toHaveLength(1);
  });
});

describe("closing a hive", () => {
  it("asks for a hive without workers while one of its terminals runs a program, and not for an idle one", async () => {
    host.handlers.hive_archive = () => null;
    host.handlers.app_kv_set = () => null;
    terminal("t1", "orchard", "orchard:terminal:0", "Terminal 1");
    terminal("t2", "barn", "barn:terminal:0", "Terminal 1");
    foreground.t1 = { name: "make" };
    foreground.t2 = null;
    expect(await useOpenHivesStore.getState().requestClose("orchard")).toEqual({ needsConfirmation: true });
    expect(await useOpenHivesStore.getState().requestClose("barn")).toEqual({ needsConfirmation: false });
    expect(useOpenHivesStore.getState().hives.map((h) => h.id)).toEqual(["orchard"]);
  });

  it("lists the hive's running programs by pane, under the workers' sentence when there are workers", async () => {
    terminal("t1", "orchard", "orchard:terminal:0", "Terminal 1");
    terminal("w1", "orchard", "orchard:worker:s1", "codex");
    useTerminalRegistry.getState().register("w1", "orchard", 1, "codex");
    foreground.t1 = { name: "vim" };
    foreground.w1 = { name: "codex" };
    expect(await runningWork((t) => t.hiveId === "orchard", "hive")).toEqual(["vim in Terminal 1", "codex (worker) in codex"]);
    expect(
      [
        [1, 2],
        [2, 0],
        [0, 1],
        [0, 3],
      ].map(([workers, running]) => closeHiveIntro(workers!, running!)),
    ).toEqual([
      "1 worker is still running. It will be terminated.",
      "2 workers are still running. They will be terminated.",
      "A program is still running in its terminals. It will be stopped.",
      "Programs are still running in its terminals. They will be stopped.",
    ]);
  });
});
