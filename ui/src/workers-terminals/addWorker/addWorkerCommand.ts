// The palette's way to the add-worker dialog; its key binding runs the same command.
import { useEffect } from "react";
import { useCommandRegistry } from "../../shell/commands/commandRegistry";
import { requestAddWorker } from "./addWorkerStore";

export const ADD_CLI_WORKER_COMMAND = "hive.add-cli-worker";

export function registerAddWorkerCommand(): () => void {
  return useCommandRegistry.getState().register({
    id: ADD_CLI_WORKER_COMMAND,
    label: "Add CLI Worker…",
    category: "hive",
    shortcut: "Cmd+Shift+N",
    // The palette waits for what a command returns; the dialog's answer is the host's business.
    run: () => {
      void requestAddWorker();
    },
  });
}

export function useAddWorkerCommand(): void {
  useEffect(() => registerAddWorkerCommand(), []);
}
