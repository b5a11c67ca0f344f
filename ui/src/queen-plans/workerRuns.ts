// The worker run controller, joined to this page's terminals, files, CLI registry, the
// planner's policies, the hive sockets and the thought log, and installed as the handler
// of the planner's worker spawns and cancels while the main screen is shown.
import { useEffect } from "react";
import { listen } from "../contracts/bridge";
import { fsClient } from "../editor-files/fsApi";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { getCliRegistry } from "../workers-terminals/cliRegistry";
import { WorkerRunController } from "../workers-terminals/runs/workerRunController";
import { useTerminalRegistry } from "../workers-terminals/terminal/terminalRegistry";
import { ptyApi } from "../workers-terminals/workersApi";
import { uploadTaskArtifacts } from "./artifacts";
import { sendToHive } from "./hiveSockets";
import { queenApi } from "./queenApi";
import { installWorkerRunHook } from "./routeEvent";
import { useThoughtLog } from "./stores/thoughtLog";

export function createWorkerRunController(): WorkerRunController {
  return new WorkerRunController({
    claimIdle: (hiveId, cli, taskId) => useTerminalRegistry.getState().claimIdle(hiveId, cli, taskId),
    release: (ptyId) => useTerminalRegistry.getState().release(ptyId),
    hiveFolder: (hiveId) => {
      const hive = useOpenHivesStore.getState().hives.find((h) => h.id === hiveId);
      return hive?.cwd ?? (hive?.path ? hive.path : null);
    },
    registryIds: async () => new Set((await getCliRegistry()).map((entry) => entry.id)),
    policyFor: async (toolId) => (await queenApi.listPolicies()).find((p) => p.tool_id === toolId)?.mode ?? "ask",
    foreground: (ptyId) => ptyApi.foreground(ptyId),
    write: (ptyId, data) => ptyApi.write(ptyId, data),
    listen: async (event, handler) => {
      const unlisten = await listen(event, (e) => handler(e.payload));
      return () => void unlisten();
    },
    snapshot: (root) => fsClient.snapshot(root),
    createDir: (path) => fsClient.createDir(path, true),
    writeFile: (path, content) => fsClient.writeFile(path, content),
    send: sendToHive,
    upload: uploadTaskArtifacts,
    notice: (hiveId, text) => useThoughtLog.getState().appendDelta(hiveId, `\n[execution] ${text}\n`),
  });
}

/** One controller while the calling screen is shown. */
export function useWorkerRuns(): void {
  useEffect(() => {
    const controller = createWorkerRunController();
    const remove = installWorkerRunHook({
      onSpawn: (event, hiveId) => void controller.onSpawn(event, hiveId),
      onCancel: (event) => controller.onCancel(event),
      onMessage: (message, hiveId) => void controller.onMessage(message, hiveId),
    });
    return () => {
      remove();
      controller.dispose();
    };
  }, []);
}
