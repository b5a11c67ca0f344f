// Step 3 of the wizard: one agent CLI per pane of the chosen layout, the hive's name and its colour.
import { useEffect, useState } from "react";
import { buttonClass, inputClass } from "../../shell/Dialog";
import { hiveColorSwatch } from "../../shell/hives/hiveColor";
import { useOpenHivesStore } from "../../shell/hives/openHivesStore";
import { CliCard, slotsOfCli } from "../../workers-terminals/CliCard";
import { detectAllClis, getCliRegistry, installedIds, isPostMvpCli, useHostOs, type CliDetection, type CliRegistryEntry, type HostOs } from "../../workers-terminals/cliRegistry";
import { useNameAvailability } from "./nameAvailability";
import { distributeSlots, quickFill, type QuickFillMode } from "./slots";
import { errorText } from "../../contracts/errorText";
import { HIVE_NAME_MAX, useWizardStore } from "./wizardStore";

export const PALETTE = ["jade", "queen", "sky", "yellow", "red", "cream", "neutral"] as const;
const PALETTE_LABELS: Record<string, string> = { jade: "Jade", queen: "Vidov", sky: "Sky", yellow: "Yellow", red: "Red", cream: "Cream", neutral: "Neutral" };

type Loaded = { status: "loading" } | { status: "failed"; message: string } | { status: "ready"; registry: CliRegistryEntry[]; detections: CliDetection[] };

function useClis(): Loaded {
  const [loaded, setLoaded] = useState<Loaded>({ status: "loading" });
  useEffect(() => {
    let gone = false;
    // Detection may fail on its own: the cards then show every CLI as not installed.
    const detections = detectAllClis(false).catch((e) => {
      console.error("[wizard] detection failed", e);
      return [] as CliDetection[];
    });
    Promise.all([getCliRegistry(), detections]).then(
      ([registry, found]) => !gone && setLoaded({ status: "ready", registry, detections: found }),
      (e) => !gone && setLoaded({ status: "failed", message: errorText(e) }),
    );
    return () => {
      gone = true;
    };
  }, []);
  return loaded;
}

function AgentCard({ entry, detection, hostOs }: { entry: CliRegistryEntry; detection: CliDetection | undefined; hostOs: HostOs }) {
  const { step2, step3, bumpCli, updateSlot, removeSlot, setCustomCommand } = useWizardStore();
  const mine = slotsOfCli(step3.slots, entry.id);
  return (
    <CliCard entry={entry} detection={detection ?? null} slotsForThisCli={mine} count={mine.length} total={step2.terminal_count} filled={step3.slots.length}
      hostOs={hostOs} mode="counter" postMvp={isPostMvpCli(entry.id)}
      onBump={(delta) => bumpCli(entry.id, delta)} onUpdateSlot={(position, change) => updateSlot(position, change)}
      onRemoveSlot={removeSlot} onCustomCommandChange={(text) => setCustomCommand(entry.id, text)} />
  );
}

/** Fills an empty name from the folder each time the step shows; a typed name is never replaced. */
function useNameFromFolder(hiveCount: number) {
  useEffect(() => {
    const s = useWizardStore.getState();
    if (s.step1.validation.status === "ok" && s.step3.hive_name.trim() === "" && s.step1.validation.basename !== "") {
      s.setName(s.step1.validation.basename.slice(0, HIVE_NAME_MAX));
      s.setColor(PALETTE[hiveCount % PALETTE.length]!);
    }
    // Only on showing: the hive count read then decides the colour.
  }, []);
}

export function StepAgents() {
  const { step2, step3, roomPresets, setSlots, setName, setColor } = useWizardStore();
  const hiveCount = useOpenHivesStore((s) => s.hives.length);
  useNameFromFolder(hiveCount);
  const clis = useClis();
  const hostOs = useHostOs();
  const nameState = useNameAvailability(step3.hive_name);

  if (clis.status === "failed") return <p role="alert" className="text-red-400">Failed to load CLI registry: {clis.message}</p>;
  if (clis.status === "loading") return <p data-testid="step3-loading" className="text-neutral-400">Detecting installed CLIs…</p>;

  const { registry, detections } = clis;
  const room = step2.selected_room_preset_id ? roomPresets.find((r) => r.id === step2.selected_room_preset_id) ?? null : null;
  const installed = installedIds(registry, detections);
  const total = step2.terminal_count;
  const filled = step3.slots.length;
  const fill = (mode: QuickFillMode) => setSlots(quickFill(mode, installed, total));
  const noFill = installed.length === 0 || total === 0;
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center gap-3">
        <span>{filled}/{total}</span>
        <div role="progressbar" aria-label={`${filled} of ${total} slots filled`} aria-valuemin={0} aria-valuemax={total} aria-valuenow={filled} data-testid="slots-progress-bar" className="h-1.5 flex-1 rounded bg-neutral-800">
          <div className={`h-full rounded ${filled >= total && total > 0 ? "bg-emerald-400" : "bg-emerald-700"}`} style={{ width: `${total === 0 ? 0 : Math.min(100, (filled / total) * 100)}%` }} />
        </div>
        <div role="group" aria-label="Quick fill" className="flex gap-1">
          <button type="button" className={buttonClass.secondary} disabled={noFill} data-testid="quick-fill-enable-all" onClick={() => fill("enable-all")}>Enable all</button>
          <button type="button" className={buttonClass.secondary} disabled={noFill} data-testid="quick-fill-one-of-each" onClick={() => fill("one-of-each")}>One of each</button>
          <button type="button" className={buttonClass.secondary} disabled={noFill} data-testid="quick-fill-split-evenly" onClick={() => fill("split-evenly")}>Split evenly</button>
        </div>
      </div>
      {room && (
        <div className="flex items-center gap-2 rounded bg-neutral-800/60 px-3 py-2 text-xs">
          <span>Using room preset: <b>{room.name}</b></span>
          <button type="button" className={`${buttonClass.secondary} ml-auto text-xs`} data-testid="reapply-room-preset" onClick={() => setSlots(distributeSlots(room.default_cli_distribution, total))}>
            Re-apply preset&apos;s default CLI distribution
          </button>
        </div>
      )}
      <div className="grid grid-cols-2 gap-2">
        {registry.map((entry) => <AgentCard key={entry.id} entry={entry} detection={detections.find((d) => d.cli_id === entry.id)} hostOs={hostOs} />)}
      </div>
      <div className="flex flex-wrap items-start gap-4">
        <label htmlFor="hive-name" className="flex min-w-[240px] flex-1 flex-col gap-1">
          Name
          <input id="hive-name" className={`${inputClass} ${nameState.status === "taken" ? "border-red-500" : ""}`} aria-invalid={nameState.status === "taken"} data-testid="hive-name-input"
            maxLength={HIVE_NAME_MAX} placeholder="my-hive" value={step3.hive_name} onChange={(e) => setName(e.target.value)} />
          {nameState.status === "taken" && (
            <span className="text-xs text-red-400" data-testid="wizard-name-taken">
              Already in use{nameState.suggestion ? ` — try "${nameState.suggestion}"` : ""}
            </span>
          )}
        </label>
        <div className="flex flex-col gap-1">
          <span id="hive-color-label">Color</span>
          <div role="radiogroup" aria-labelledby="hive-color-label" data-testid="hive-color-picker" className="flex gap-2">
            {PALETTE.map((c) => (
              <button key={c} type="button" role="radio" aria-checked={step3.hive_color === c} aria-label={PALETTE_LABELS[c]} data-testid={`hive-color-${c}`} onClick={() => setColor(c)}
                className={`h-6 w-6 rounded-full ${step3.hive_color === c ? "ring-2 ring-white" : ""}`} style={{ background: hiveColorSwatch(c) }} />
            ))}
          </div>
        </div>
      </div>
    </div>
  );
}
