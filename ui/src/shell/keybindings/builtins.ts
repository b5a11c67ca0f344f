// The bindings every user starts with; a user binding with the same id replaces one.
import type { Keybinding } from "../../contracts/keybinding";

const switches: Keybinding[] = Array.from({ length: 9 }, (_, i) => ({
  id: `default.hive.switch-${i + 1}`,
  command: `hive.switch-by-index.${i + 1}`,
  chord: `Mod+${i + 1}`,
}));

export const BUILTIN_BINDINGS: readonly Keybinding[] = [
  { id: "default.palette.open", command: "palette.open", chord: "Mod+K", when: "global" },
  { id: "default.settings.open", command: "settings.open", chord: "Mod+," },
  { id: "default.hive.new", command: "hive.new", chord: "Mod+N" },
  { id: "default.hive.close", command: "hive.close", chord: "Mod+W" },
  { id: "default.queen.toggle", command: "queen.toggle", chord: "Mod+Shift+Q" },
  { id: "default.view.toggle-left-sidebar", command: "view.toggleLeftSidebar", chord: "Mod+B" },
  { id: "default.view.toggle-right-sidebar", command: "view.toggleRightSidebar", chord: "Mod+Alt+B" },
  { id: "default.hive.tab.prev", command: "hive.tab.prev", chord: "ArrowLeft", when: "hive.focused" },
  { id: "default.hive.tab.next", command: "hive.tab.next", chord: "ArrowRight", when: "hive.focused" },
  { id: "default.terminal.new", command: "terminal.new", chord: "Mod+T" },
  { id: "default.tasks.quick-add", command: "tasks.quickAdd", chord: "Mod+Shift+A" },
  { id: "default.tasks.open", command: "tasks.open", chord: "Mod+Shift+K" },
  { id: "default.tasks.detail.toggle-last", command: "tasks.detail.toggleLast", chord: "Mod+Shift+T" },
  { id: "default.hive.add-cli-worker", command: "hive.add-cli-worker", chord: "Mod+Shift+N" },
  { id: "default.terminal.search", command: "terminal.search", chord: "Mod+F", when: "terminal.focused" },
  { id: "default.panes.close-active", command: "panes.close-active", chord: "Mod+W", when: "terminal.focused" },
  { id: "default.editor.tab.close", command: "editor.tab.close", chord: "Mod+W", when: "editor.focused" },
  { id: "default.editor.tab.reopen", command: "editor.tab.reopenClosed", chord: "Mod+Shift+T", when: "editor.focused" },
  { id: "default.panes.split-right", command: "panes.split-right", chord: "Mod+\\" },
  { id: "default.panes.split-down", command: "panes.split-down", chord: "Mod+Shift+\\" },
  ...switches,
  { id: "default.app.toggle-fullscreen", command: "app.toggle-fullscreen", chord: "F11" },
  { id: "default.git.open", command: "git.open", chord: "Mod+Shift+G" },
  { id: "default.search.find", command: "search.find", chord: "Mod+Shift+F" },
  { id: "default.search.replace", command: "search.replace", chord: "Mod+Shift+H" },
  { id: "default.quickOpen.files", command: "quickOpen.files", chord: "Mod+P" },
  { id: "default.quickOpen.symbols", command: "quickOpen.symbols", chord: "Mod+Shift+O" },
  { id: "default.editor.gotoDefinition", command: "editor.gotoDefinition", chord: "F12", when: "editor.focused" },
];
