// The add-worker dialog: one agent CLI of the registry, its model, an optional working
// folder and command. It stays mounted while closed, so a later opening shows the last
// registry and detections at once while fresh detections are on their way.
import * as RadixDialog from "@radix-ui/react-dialog";
import { useEffect, useRef, useState } from "react";
import { errorText } from "../../contracts/errorText";
import { buttonClass } from "../../shell/Dialog";
import { useToast } from "../../shell/toast/Toaster";
import { CliCard, CustomCommandField } from "../CliCard";
import {
  detectAllClis,
  getCliRegistryFile,
  isPostMvpCli,
  useHostOs,
  type CliDetection,
  type CliRegistryEntry,
  type CliRegistryFile,
} from "../cliRegistry";
import type { WorkerSpawnConfig } from "./workerSlot";

const fieldClass =
  "w-full rounded-md border border-neutral-700 bg-neutral-950 px-2 py-1.5 text-sm text-neutral-100 outline-none focus:border-emerald-500";

const textOrNull = (text: string): string | null => (text.trim() === "" ? null : text.trim());
const firstModel = (entry: CliRegistryEntry | undefined): string => entry?.supported_models[0] ?? "";

export function HotAddWorkerModal({
  open,
  initialCliId,
  onSpawn,
  onCancel,
}: {
  open: boolean;
  initialCliId: string | null;
  onSpawn: (config: WorkerSpawnConfig) => void;
  onCancel: () => void;
}) {
  const { toast } = useToast();
  const hostOs = useHostOs();
  const [registry, setRegistry] = useState<CliRegistryFile | null>(null);
  const [detections, setDetections] = useState<CliDetection[] | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [selectedCliId, setSelectedCliId] = useState<string | null>(null);
  const [model, setModel] = useState("");
  const [workingDir, setWorkingDir] = useState("");
  const [customCommand, setCustomCommand] = useState("");
  // Each opening gets a number; answers meant for an earlier one, or for a closed dialog, are dropped.
  const opening = useRef(0);

  const entryOf = (id: string | null) => registry?.entries.find((e) => e.id === id);

  useEffect(() => {
    if (!open) return;
    setSelectedCliId(initialCliId);
    setModel(firstModel(registry?.entries.find((e) => e.id === initialCliId)));
    setWorkingDir("");
    setCustomCommand("");
  }, [open, initialCliId, registry]);

  useEffect(() => {
    if (!open) {
      opening.current += 1;
      return;
    }
    const mine = ++opening.current;
    const current = () => opening.current === mine;
    getCliRegistryFile().then(
      (file) => current() && setRegistry(file),
      (error: unknown) => current() && setLoadError(errorText(error)),
    );
    detectAllClis(false).then(
      (list) => current() && setDetections(list),
      () => current() && setDetections([]),
    );
  }, [open]);

  useEffect(() => {
    if (!open) return;
    // Ahead of every other key handler of the page, so Escape here never also closes
    // a drawer or reaches a terminal underneath.
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.stopPropagation();
      event.preventDefault();
      onCancel();
    };
    window.addEventListener("keydown", onKey, { capture: true });
    return () => window.removeEventListener("keydown", onKey, { capture: true });
  }, [open, onCancel]);

  const select = (id: string) => {
    const entry = entryOf(id);
    setSelectedCliId(id);
    setModel(firstModel(entry));
    if (entry && isPostMvpCli(id)) {
      toast({
        title: "Coming post-MVP",
        description: `${entry.display_name} integration ships post-MVP. Tap to switch to Claude Code.`,
        variant: "warning",
        action: {
          label: "Switch to Claude Code",
          onClick: () => {
            setSelectedCliId("claude");
            setModel(firstModel(entryOf("claude")));
          },
        },
      });
    }
  };

  const selected = entryOf(selectedCliId);
  const detectionOfSelected = detections?.find((d) => d.cli_id === selected?.id);

  const spawn = () => {
    if (!selected) return;
    onSpawn({
      cli_id: selected.id,
      model_variant: model === "" ? null : model,
      working_dir: textOrNull(workingDir),
      custom_command: textOrNull(customCommand),
    });
  };

  let body;
  if (loadError !== null) {
    body = (
      <p role="alert" className="text-red-400">
        {`Failed to load CLI registry: ${loadError}`}
      </p>
    );
  } else if (!registry || !detections) {
    body = <p className="text-neutral-400">Detecting installed CLIs…</p>;
  } else {
    body = (
      <div role="radiogroup" aria-label="CLI to launch" className="grid grid-cols-2 gap-2">
        {registry.entries.map((entry) => (
          <CliCard
            key={entry.id}
            mode="single-select"
            entry={entry}
            detection={detections.find((d) => d.cli_id === entry.id) ?? null}
            count={entry.id === selectedCliId ? 1 : 0}
            total={1}
            filled={selectedCliId === null ? 0 : 1}
            hostOs={hostOs}
            postMvp={isPostMvpCli(entry.id)}
            selectedCliId={selectedCliId}
            onSelect={select}
          />
        ))}
      </div>
    );
  }

  return (
    <RadixDialog.Root open={open} modal>
      <RadixDialog.Portal>
        <RadixDialog.Overlay className="fixed inset-0 z-50 bg-black/60" data-testid="add-worker-backdrop" onClick={onCancel} />
        <RadixDialog.Content
          data-testid="add-worker-dialog"
          onPointerDownOutside={(e) => e.preventDefault()}
          onInteractOutside={(e) => e.preventDefault()}
          className="fixed left-1/2 top-1/2 z-50 flex max-h-[calc(100vh-48px)] w-[min(680px,calc(100vw-32px))] -translate-x-1/2 -translate-y-1/2 flex-col rounded-xl border border-neutral-800 bg-neutral-900 text-sm text-neutral-200 shadow-2xl"
        >
          <header className="border-b border-neutral-800 px-5 py-3">
            <RadixDialog.Title className="text-base font-semibold text-neutral-100">Add CLI Worker</RadixDialog.Title>
            <RadixDialog.Description className="mt-0.5 text-neutral-400">
              Grow the vrask with a new pane split-right of the active one.
            </RadixDialog.Description>
          </header>
          <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-auto px-5 py-4">
            {body}
            {selected && (
              <section aria-label="Slot configuration" className="flex flex-col gap-3">
                <label className="flex flex-col gap-1 text-xs text-neutral-400">
                  Model
                  <select aria-label="model variant" className={fieldClass} value={model} onChange={(e) => setModel(e.target.value)}>
                    {selected.supported_models.map((m) => (
                      <option key={m} value={m}>
                        {m}
                      </option>
                    ))}
                  </select>
                </label>
                <label className="flex flex-col gap-1 text-xs text-neutral-400">
                  Working dir (relative)
                  <input
                    aria-label="working dir"
                    className={fieldClass}
                    placeholder="optional, relative to Hive root"
                    spellCheck={false}
                    value={workingDir}
                    onChange={(e) => setWorkingDir(e.target.value)}
                  />
                </label>
                <CustomCommandField entry={selected} value={customCommand} onChange={setCustomCommand} />
              </section>
            )}
          </div>
          <footer className="flex items-center gap-2 border-t border-neutral-800 px-5 py-3">
            <span className="flex-1 text-xs text-amber-300" data-testid="add-worker-not-installed">
              {selected && detectionOfSelected?.status !== "installed" ? `${selected.display_name} is not installed - opens a plain shell` : ""}
            </span>
            <button type="button" className={buttonClass.secondary} onClick={onCancel}>
              Cancel
            </button>
            <button type="button" className={buttonClass.primary} disabled={!selected} onClick={spawn}>
              Spawn
            </button>
          </footer>
        </RadixDialog.Content>
      </RadixDialog.Portal>
    </RadixDialog.Root>
  );
}
