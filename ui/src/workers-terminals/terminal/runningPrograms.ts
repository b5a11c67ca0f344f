// What runs in the terminals now, for the questions asked before closing a pane, a
// hive or the window, or signing out. A terminal whose shell waits at its prompt runs
// nothing; one whose shell has handed its keyboard to a program (vim, a build, an
// agent CLI) runs that program, which closing the terminal would end.
import type { ForegroundProgram } from "../../contracts/workers";
import { ptyApi } from "../workersApi";
import { liveTerminals, type LiveTerminal } from "./liveTerminals";
import { useTerminalRegistry } from "./terminalRegistry";

export interface RunningProgram {
  ptyId: string;
  hiveId: string;
  paneId?: string;
  /** The worker's agent CLI for a worker terminal, else the program's command name. */
  program: string;
  worker: boolean;
}

export type TerminalScope = (terminal: { hiveId: string; paneId?: string }) => boolean;

const isNotFound = (failure: unknown) =>
  typeof failure === "object" && failure !== null && (failure as { kind?: unknown }).kind === "not_found";

async function programOf(terminal: LiveTerminal): Promise<RunningProgram | null> {
  let program: ForegroundProgram;
  try {
    program = await ptyApi.foreground(terminal.ptyId);
  } catch (failure) {
    // A session that has ended runs nothing; any other failure (or an answer that is
    // not understood) is only logged, so that a broken question never keeps the user
    // from closing.
    if (!isNotFound(failure)) console.warn("[terminal] pty_foreground failed", failure);
    return null;
  }
  if (program === null) return null;
  const worker = useTerminalRegistry.getState().terminals.get(terminal.ptyId);
  return {
    ptyId: terminal.ptyId,
    hiveId: terminal.hiveId,
    ...(terminal.paneId !== undefined ? { paneId: terminal.paneId } : {}),
    program: worker?.cli || program.name || "a program",
    worker: worker !== undefined,
  };
}

/** The programs running in the terminals `scope` takes, in the order the terminals were opened. */
export async function runningPrograms(scope: TerminalScope): Promise<RunningProgram[]> {
  const asked = [...liveTerminals.values()].filter((t) => scope(t));
  const found = await Promise.all(asked.map(programOf));
  return found.filter((p): p is RunningProgram => p !== null);
}
