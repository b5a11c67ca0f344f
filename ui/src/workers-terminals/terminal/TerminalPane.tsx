// The grid's "terminal" pane: starts a terminal session in the hive's folder (a worker's
// in its slot's working folder), shows it, and for a worker slot types the slot's agent
// CLI into the new shell. A pane with neither a pane index nor a CLI (a split, a new
// terminal) is a plain shell.
import { useEffect, useRef, useState } from "react";
import { errorText } from "../../contracts/errorText";
import { appBus } from "../../shell/appBus";
import { useOpenHivesStore } from "../../shell/hives/openHivesStore";
import { slotOfPane, startAgentCli, type PaneSlot } from "./agentStart";
import type { EmulatorFactory } from "./emulator";
import { findOwnPanel } from "./ownPanel";
import { resolveShellCommand } from "./shellCommand";
import { useTerminalRegistry } from "./terminalRegistry";
import { TerminalView } from "./TerminalView";
import { resolveWorkingFolder } from "./workingFolder";
import { ptyApi, workersApi } from "../workersApi";

export interface TerminalPaneProps {
  params: Record<string, unknown>;
  createEmulator: EmulatorFactory;
  isMac?: boolean;
}

const textParam = (value: unknown): string | undefined => (typeof value === "string" && value !== "" ? value : undefined);

export function TerminalPane({ params, createEmulator, isMac }: TerminalPaneProps) {
  const hiveId = textParam(params.hiveId);
  const paneIndex = typeof params.paneIndex === "number" && Number.isInteger(params.paneIndex) ? params.paneIndex : null;
  const slotId = textParam(params.slotId);
  const cliId = textParam(params.cliId);
  const customCommand = typeof params.customCommand === "string" ? params.customCommand : null;
  const workingDir = typeof params.workingDir === "string" ? params.workingDir : null;

  const [ptyId, setPtyId] = useState<string | null>(null);
  const [slot, setSlot] = useState<PaneSlot | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);

  useEffect(() => {
    setPtyId(null);
    setSlot(null);
    setError(null);
    setNotice(null);
    if (!hiveId) {
      setError("missing hiveId param");
      return;
    }
    let gone = false;
    let session: string | null = null;

    const fail = (text: string) => {
      setError(`Terminal failed to start: ${text}`);
      if (slotId) appBus.emit("worker:pty_failed", { hiveId, slotId, error: text });
    };

    void (async () => {
      const hive = useOpenHivesStore.getState().hives.find((h) => h.id === hiveId);
      const hiveFolder = hive?.cwd || hive?.path || ".";
      // A worker pane brings its slot; a layout pane stands for the slot with its index.
      const found = cliId
        ? { cli: cliId, custom: customCommand, workingDir }
        : paneIndex !== null
          ? await slotOfPane(hiveId, paneIndex)
          : null;
      if (gone) return;
      // A plain terminal may be asked to start in a folder of the hive ("Open in Terminal").
      const folder = resolveWorkingFolder(hiveFolder, found ? found.workingDir : workingDir);
      if (!folder.ok) {
        fail(folder.error);
        return;
      }
      const cwd = folder.path;
      const shell = await resolveShellCommand(hive?.shell);
      if (gone) return;
      await workersApi.registerHiveRoot(hiveId, hive?.path || hiveFolder).catch(() => {});
      if (gone) return;
      try {
        const id = await ptyApi.spawn({
          hive_id: hiveId,
          cmd: shell.cmd,
          args: shell.args,
          cwd: cwd === "" ? "." : cwd,
          env: {},
          cols: 80,
          rows: 24,
          // The session waits for the view to acknowledge its output, so a flood is paced
          // by the emulator instead of outrunning it.
          flow_control: true,
        });
        if (gone) {
          void ptyApi.kill(id).catch(() => {});
          return;
        }
        session = id;
        setSlot(found);
        setPtyId(id);
      } catch (failure) {
        if (gone) return;
        fail(errorText(failure));
      }
    })();

    return () => {
      gone = true;
      if (session) {
        void ptyApi.kill(session).catch(() => {});
        useTerminalRegistry.getState().unregister(session);
      }
    };
  }, [hiveId, slotId, paneIndex, cliId, customCommand, workingDir]);

  useEffect(() => {
    if (!ptyId || !hiveId) return;
    let gone = false;
    void startAgentCli({ ptyId, hiveId, paneIndex, slot }, () => !gone).then((result) => {
      if (result.kind === "not-installed") setNotice(result.notice);
    });
    return () => {
      gone = true;
    };
  }, [ptyId, hiveId, paneIndex, slot]);

  if (error) return <FailedPane error={error} hiveId={hiveId} slotId={slotId} params={params} />;
  if (!ptyId || !hiveId) {
    return (
      <div className="flex h-full w-full items-center justify-center bg-[#0F1F1A] text-sm text-neutral-400" role="status">
        {paneIndex === null ? "Starting terminal…" : `Starting terminal ${paneIndex + 1}…`}
      </div>
    );
  }
  return (
    <TerminalView
      key={ptyId}
      ptyId={ptyId}
      hiveId={hiveId}
      paneIndex={paneIndex}
      paneId={hiveId ? findOwnPanel(hiveId, params)?.id : undefined}
      notice={notice}
      createEmulator={createEmulator}
      isMac={isMac}
    />
  );
}

// A worker whose terminal cannot start keeps its slot until the user removes it here.
function FailedPane({ error, hiveId, slotId, params }: { error: string; hiveId?: string; slotId?: string; params: Record<string, unknown> }) {
  const [removing, setRemoving] = useState(false);
  const [removeError, setRemoveError] = useState<string | null>(null);
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  const remove = async () => {
    if (!slotId || !hiveId) return;
    setRemoving(true);
    setRemoveError(null);
    try {
      await workersApi.removeSlot(slotId);
    } catch (failure) {
      if (mounted.current) {
        setRemoveError(`Could not remove the worker: ${errorText(failure)}`);
        setRemoving(false);
      }
      return;
    }
    const panel = findOwnPanel(hiveId, params);
    if (panel) panel.api.close();
    else console.warn(`[terminal] no grid panel for worker ${slotId}`);
  };

  return (
    <div role="alert" className="flex h-full w-full flex-col items-center justify-center gap-3 bg-[#0F1F1A] p-4 text-center text-sm">
      <p className="text-red-300">{error}</p>
      {slotId && hiveId && (
        <button
          type="button"
          disabled={removing}
          onClick={() => void remove()}
          className="rounded-md border border-red-500/50 px-3 py-1 text-red-200 hover:bg-red-500/15 disabled:opacity-50"
        >
          Remove worker
        </button>
      )}
      {removeError && <p className="text-xs text-neutral-400">{removeError}</p>}
    </div>
  );
}
