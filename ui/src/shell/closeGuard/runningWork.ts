// What would stop, in the words the close questions use: "vim in Terminal 2", and the
// hive's name too where the question covers more than one hive.
import { runningPrograms, type RunningProgram, type TerminalScope } from "../../workers-terminals/terminal/runningPrograms";
import { gridRegistry } from "../grid/gridRegistry";
import { useOpenHivesStore } from "../hives/openHivesStore";

export type Reach = "pane" | "hive" | "all";

function paneTitle(program: RunningProgram): string {
  const title = program.paneId ? gridRegistry.get(program.hiveId)?.getPanel(program.paneId)?.title : undefined;
  return title || "a terminal";
}

function hiveName(hiveId: string): string {
  return useOpenHivesStore.getState().hives.find((h) => h.id === hiveId)?.name ?? hiveId;
}

/** One line per running program; `reach` says how much of the place the question names already. */
export function describeRunning(programs: RunningProgram[], reach: Reach): string[] {
  return programs.map((p) => {
    const what = p.worker ? `${p.program} (worker)` : p.program;
    if (reach === "pane") return what;
    const where = `${what} in ${paneTitle(p)}`;
    return reach === "hive" ? where : `${where} (${hiveName(p.hiveId)})`;
  });
}

export async function runningWork(scope: TerminalScope, reach: Reach): Promise<string[]> {
  return describeRunning(await runningPrograms(scope), reach);
}
