// The shell's own commands, and loading the key bindings that run them.
import { useEffect } from "react";
import { openHiveById } from "../../hives-home/openHive";
import { useRecentsStore } from "../../hives-home/recentsStore";
import type { RecentHive } from "../../contracts/recents";
import { useWizardStore } from "../../hives-home/wizard/wizardStore";
import { appBus } from "../appBus";
import { signOutAsking } from "../closeGuard/closeGuards";
import { windowApi } from "../shellApi";
import { useQueenDrawerStore, useRightSidebarStore } from "../frame/frameStores";
import { PANELS } from "../frame/panels";
import { useOpenHivesStore } from "../hives/openHivesStore";
import { useBindingsStore } from "../keybindings/bindingsStore";
import { detectMac } from "../keybindings/chords";
import { loadBindings } from "../keybindings/merge";
import { installKeyResolver } from "../keybindings/resolver";
import { usePaletteStore } from "../paletteStore";
import { shellToast } from "../toast/toastSink";
import { useCommandRegistry, type Command } from "./commandRegistry";

function stepHive(delta: number) {
  const { hives, currentHiveId, activate } = useOpenHivesStore.getState();
  const at = hives.findIndex((h) => h.id === currentHiveId);
  if (hives.length === 0 || at < 0) return;
  const next = hives[(at + delta + hives.length) % hives.length]!;
  activate(next.id);
  requestAnimationFrame(() =>
    document.querySelector<HTMLElement>(`.hive-tab[data-hive-id="${CSS.escape(next.id)}"]`)?.focus(),
  );
}

/** Asks the window for its state rather than trusting the page's copy, which may lag behind the window manager. */
export async function toggleFullscreen(): Promise<void> {
  try {
    await windowApi.setFullscreen(!(await windowApi.isFullscreen()));
  } catch (error) {
    console.error("[command:app.toggle-fullscreen] failed", error);
  }
}

/** One palette command per recent hive, in the order the backend lists them. */
export function recentHiveCommands(recents: RecentHive[]): Command[] {
  return recents.map((recent) => ({
    id: `hive.open-recent.${recent.hive_id}`,
    label: `Open recent Hive: ${recent.name}`,
    category: "hive",
    run: () => openHiveById(recent.hive_id, { toast: shellToast }),
  }));
}

export function shellCommands(): Command[] {
  const reg = () => useCommandRegistry.getState();
  return [
    { id: "hive.new", label: "New Hive", category: "hive", shortcut: "Cmd+N", run: () => useWizardStore.getState().openWizard() },
    {
      id: "hive.close",
      label: "Close current Hive",
      category: "hive",
      run: async () => {
        const id = useOpenHivesStore.getState().currentHiveId;
        if (!id) return;
        const { needsConfirmation } = await useOpenHivesStore.getState().requestClose(id);
        if (needsConfirmation) appBus.emit("hive.close.confirm-requested", { id });
      },
    },
    { id: "queen.toggle", label: "Toggle Vidov Drawer", category: "queen", shortcut: "Cmd+Shift+Q", run: () => useQueenDrawerStore.getState().toggle("command-palette") },
    { id: "hive.tab.prev", label: "Previous Hive tab", category: "hive", run: () => stepHive(-1) },
    { id: "hive.tab.next", label: "Next Hive tab", category: "hive", run: () => stepHive(1) },
    { id: "panes.split-right", label: "Split right", category: "panes", shortcut: "Cmd+\\", run: () => appBus.emit("dockview.split", { dir: "right" }) },
    { id: "panes.split-down", label: "Split down", category: "panes", shortcut: "Cmd+Shift+\\", run: () => appBus.emit("dockview.split", { dir: "down" }) },
    { id: "panes.close-active", label: "Close active pane", category: "panes", shortcut: "Cmd+W", run: () => appBus.emit("dockview.close-active") },
    { id: "permissions.open", label: "Open Permissions settings", category: "settings", run: () => appBus.emit("permissions.open") },
    {
      id: "account.signout",
      label: "Sign out",
      category: "account",
      run: () => signOutAsking().catch(() => {}),
    },
    { id: "palette.open", label: "Open command palette", category: "settings", shortcut: "Cmd+K", run: () => reg().togglePalette() },
    { id: "terminal.new", label: "New terminal", category: "panes", shortcut: "Cmd+T", run: () => appBus.emit("dockview.add-pane", { kind: "terminal" }) },
    { id: "panes.memory.open", label: "Open Memory pane", category: "panes", run: () => appBus.emit("dockview.add-pane", { kind: "memory" }) },
    { id: "terminal.search", label: "Search terminal output", category: "panes", shortcut: "Cmd+F", run: () => appBus.emit("terminal.search.open") },
    { id: "app.toggle-fullscreen", label: "Toggle fullscreen", category: "settings", shortcut: "F11", run: toggleFullscreen },
    ...Array.from({ length: 9 }, (_, i): Command => ({
      id: `hive.switch-by-index.${i + 1}`,
      label: `Switch to Hive ${i + 1}`,
      category: "hive",
      run: () => {
        const hive = useOpenHivesStore.getState().hives[i];
        if (hive) useOpenHivesStore.getState().activate(hive.id);
      },
    })),
    { id: "view.toggleLeftSidebar", label: "Toggle Vidov sidebar", category: "panes", shortcut: "Cmd+B", run: () => useQueenDrawerStore.getState().toggle("command-palette") },
    { id: "view.toggleRightSidebar", label: "Toggle right sidebar", category: "panes", shortcut: "Cmd+Alt+B", run: () => useRightSidebarStore.getState().toggle() },
    ...PANELS.map((panel): Command => ({
      id: `view.panel.${panel.id}`,
      label: `Show ${panel.title}`,
      category: "panes",
      run: () => useRightSidebarStore.getState().showPanel(panel.id),
    })),
  ];
}

/** Registers the shell's commands, the per-hive switches and the recent hives, then binds the keys. */
export function useWorkspaceCommands(): void {
  useEffect(() => {
    const offs = shellCommands().map((c) => useCommandRegistry.getState().register(c));
    return () => offs.forEach((off) => off());
  }, []);

  const hives = useOpenHivesStore((s) => s.hives);
  useEffect(() => {
    const offs = hives.map((h) =>
      useCommandRegistry.getState().register({
        id: `hive.switch.${h.id}`,
        label: `Switch to ${h.name}`,
        category: "hive",
        run: () => useOpenHivesStore.getState().activate(h.id),
      }),
    );
    return () => offs.forEach((off) => off());
  }, [hives]);

  // The recent list is read when the shell mounts and again each time the palette opens,
  // so a hive opened elsewhere since shows up without a restart.
  useEffect(() => {
    void useRecentsStore.getState().reload();
    return usePaletteStore.subscribe((state, previous) => {
      if (state.open && !previous.open) void useRecentsStore.getState().reload();
    });
  }, []);

  const recents = useRecentsStore((s) => s.recents);
  useEffect(() => {
    const offs = recentHiveCommands(recents).map((c) => useCommandRegistry.getState().register(c));
    return () => offs.forEach((off) => off());
  }, [recents]);

  useEffect(() => {
    let alive = true;
    void loadBindings().then((bindings) => {
      if (alive) useBindingsStore.getState().setBindings(bindings);
    });
    return () => {
      alive = false;
      useBindingsStore.getState().setBindings([]);
    };
  }, []);

  const bindings = useBindingsStore((s) => s.bindings);
  useEffect(
    () =>
      installKeyResolver({
        bindings,
        isMac: detectMac(),
        hasCommand: (id) => useCommandRegistry.getState().commands.has(id),
        runCommand: (id) => useCommandRegistry.getState().runCommand(id).catch(() => {}),
        document,
      }),
    [bindings],
  );
}
