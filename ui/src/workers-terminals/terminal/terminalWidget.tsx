// The terminal pane as the grid mounts it, drawn by xterm.js.
import type { PaneProps } from "../../shell/grid/widgetRegistry";
import { TerminalPane } from "./TerminalPane";
import { installTerminalAutomationHooks } from "./automationHooks";
import { createXtermEmulator, isMacPlatform } from "./xtermEmulator";

installTerminalAutomationHooks();

export function TerminalPaneWidget({ params }: PaneProps) {
  return <TerminalPane params={params} createEmulator={createXtermEmulator} isMac={isMacPlatform()} />;
}
