// The "New Hive" dialog: folder, layout and agents, then one launch.
import * as RadixDialog from "@radix-ui/react-dialog";
import { Check, ChevronDown, FolderOpen, Minus, Plus, X } from "lucide-react";
import { useEffect, useState } from "react";
import { invoke, listen } from "../../contracts/bridge";
import { buttonClass, inputClass } from "../../shell/Dialog";
import { hiveColorSwatch } from "../../shell/hives/hiveColor";
import { useOpenHivesStore } from "../../shell/hives/openHivesStore";
import { detectAllClis, getCliRegistry, installedIds, type CliDetection, type CliRegistryEntry } from "../../workers-terminals/cliRegistry";
import { pickFolder } from "../folderPicker";
import { useRecentsStore } from "../recentsStore";
import { formatBytes, gitUrlError, repoNameOf } from "./gitUrl";
import { GRID_SIZES, gridPreset, panesOf, removePane, splitPane, type LayoutNode, type LayoutTree } from "./layoutTree";
import { useNameAvailability } from "./nameAvailability";
import { distributionSummary, loadLayoutChoices, loadRoomPresets, sourceOfChoice, type LayoutChoice, type RoomPreset } from "./layoutLists";
import { distributeSlots } from "./slots";
import { quickFill, type QuickFillMode } from "./slots";
import { errorText, launchableOf, useWizardStore } from "./wizardStore";

export const PALETTE = ["jade", "queen", "sky", "yellow", "red", "cream", "neutral"] as const;
const PALETTE_LABELS: Record<string, string> = { jade: "Jade", queen: "Vidov", sky: "Sky", yellow: "Yellow", red: "Red", cream: "Cream", neutral: "Neutral" };

function Preview({ node, size = 56 }: { node: LayoutNode; size?: number }) {
  const draw = (n: LayoutNode): JSX.Element =>
    n.type === "pane" ? (
      <div key={n.id} className="flex-1 rounded-sm bg-neutral-700" />
    ) : (
      <div className={`flex flex-1 gap-[2px] ${n.direction === "vertical" ? "flex-row" : "flex-col"}`}>{n.children.map((c, i) => <div key={i} className="flex flex-1">{draw(c)}</div>)}</div>
    );
  return (
    <div role="img" aria-label="Layout preview" className="flex rounded border border-neutral-700 p-1" style={{ width: size, height: size }}>
      {draw(node)}
    </div>
  );
}

function StepFolder() {
  const { step1, selectFolder, setInitMemory } = useWizardStore();
  const { recents, bookmarks } = useRecentsStore();
  const [tab, setTab] = useState<"recent" | "bookmarks">("recent");
  const [gitOpen, setGitOpen] = useState(false);
  const [url, setUrl] = useState("");
  const [showUrlError, setShowUrlError] = useState(false);
  const [cloneRoot, setCloneRoot] = useState<string | null>(null);
  const [cloning, setCloning] = useState<{ active: boolean; received: number; total: number; bytes: number; error: string | null }>({ active: false, received: 0, total: 0, bytes: 0, error: null });

  useEffect(() => {
    invoke<string>("default_clone_root").then(setCloneRoot, () => setCloneRoot(null));
    let unlisten: (() => Promise<void>) | null = null;
    listen<{ received_objects?: number; total_objects?: number; received_bytes?: number }>("git:clone:progress", (e) => {
      const p = e.payload ?? {};
      setCloning((c) => (c.active ? { ...c, received: p.received_objects ?? c.received, total: p.total_objects ?? c.total, bytes: p.received_bytes ?? c.bytes } : c));
    }).then((u) => (unlisten = u), () => undefined);
    return () => void unlisten?.();
  }, []);

  const urlError = gitUrlError(url);
  const repo = repoNameOf(url);
  const clone = async () => {
    setShowUrlError(true);
    if (urlError || url.trim() === "") return;
    setCloning({ active: true, received: 0, total: 0, bytes: 0, error: null });
    try {
      const path = await invoke<string>("git_clone", { url: url.trim(), destRoot: cloneRoot });
      setCloning((c) => ({ ...c, active: false }));
      await selectFolder(path, "git-clone");
    } catch (error) {
      setCloning((c) => ({ ...c, active: false, error: errorText(error) }));
    }
  };

  const v = step1.validation;
  const list = tab === "recent" ? recents.map((r) => ({ key: r.hive_id, name: r.name, path: r.path, source: "recent" as const })) : bookmarks.map((b) => ({ key: b.id, name: b.name, path: b.path, source: "bookmark" as const }));
  return (
    <div className="flex flex-col gap-4">
      <div>
        <h3 className="text-lg font-semibold text-neutral-100">Pick a working directory</h3>
        <p className="text-neutral-400">Choose any folder on disk. Quellorn will not modify files until you launch.</p>
      </div>
      <div className="flex items-center gap-3">
        <button type="button" className={`${buttonClass.secondary} flex items-center gap-2`} data-testid="wizard-browse" onClick={async () => {
          const path = await pickFolder();
          if (path) await selectFolder(path, "browse");
        }}>
          <FolderOpen className="h-4 w-4" /> Browse…
        </button>
        <span aria-live="polite" className="truncate font-mono text-xs" data-testid="wizard-folder-path">{step1.folder_path ?? "No folder selected"}</span>
        <span className="text-xs" data-testid="wizard-folder-validation">
          {v.status === "ok" ? <span className="text-emerald-400">OK · {v.basename}</span> : v.status === "validating" ? "Checking…" : v.status === "error" ? <span role="alert" className="text-red-400">{v.message}</span> : null}
        </span>
      </div>
      <div>
        <div role="tablist" aria-label="Folder sources" className="flex gap-2 border-b border-neutral-800">
          {(["recent", "bookmarks"] as const).map((t) => (
            <button key={t} role="tab" aria-selected={tab === t} type="button" onClick={() => setTab(t)} className={`px-2 py-1 ${tab === t ? "border-b-2 border-emerald-500 text-neutral-100" : "text-neutral-500"}`}>
              {t === "recent" ? "Recent" : "Bookmarks"}
            </button>
          ))}
        </div>
        <ul className="mt-2 flex max-h-32 flex-col overflow-auto">
          {list.map((item) => (
            <li key={item.key}>
              <button type="button" className="w-full truncate rounded px-2 py-1 text-left hover:bg-neutral-800" onClick={() => void selectFolder(item.path, item.source)}>
                <span className="text-neutral-100">{item.name}</span> <span className="text-xs text-neutral-500">{item.path}</span>
              </button>
            </li>
          ))}
        </ul>
      </div>
      <div>
        <button type="button" className="flex items-center gap-1 text-neutral-300" aria-expanded={gitOpen} onClick={() => setGitOpen(!gitOpen)}>
          From Git URL <ChevronDown className={`h-4 w-4 ${gitOpen ? "rotate-180" : ""}`} />
        </button>
        {gitOpen && (
          <div className="mt-2 flex flex-col gap-1">
            <div className="flex gap-2">
              <input className={inputClass} value={url} spellCheck={false} autoCorrect="off" autoCapitalize="off" placeholder="https://github.com/owner/repo.git" aria-invalid={showUrlError && urlError !== null}
                onChange={(e) => setUrl(e.target.value)} onKeyDown={(e) => e.key === "Enter" && void clone()} />
              <button type="button" className={buttonClass.primary} disabled={cloning.active || urlError !== null} onClick={() => void clone()}>
                {cloning.active ? "Cloning…" : "Clone"}
              </button>
            </div>
            {showUrlError && urlError ? <p role="alert" className="text-xs text-red-400">{urlError}</p> : repo && cloneRoot ? <p className="text-xs text-neutral-400">Will clone into <code>{`${cloneRoot}/${repo}`}</code></p> : null}
            {cloning.active && (
              <p className="text-xs text-neutral-400">
                {cloning.total > 0 ? `${cloning.received} / ${cloning.total} objects` : "Negotiating with remote…"}
                {cloning.bytes > 0 ? ` · ${formatBytes(cloning.bytes)}` : ""}
              </p>
            )}
            {cloning.error && <p role="alert" className="text-xs text-red-400">{cloning.error}</p>}
          </div>
        )}
      </div>
      <label className="flex items-center gap-2">
        <input id="init-vrask-memory" type="checkbox" checked={step1.init_vrask_memory} onChange={(e) => setInitMemory(e.target.checked)} />
        Initialize VraskMemory if missing <span className="text-xs text-neutral-500">(creates <code>.quellorn/</code> on launch)</span>
      </label>
    </div>
  );
}

function CustomComposer() {
  const { step2, setLayout } = useWizardStore();
  const [start] = useState<LayoutTree>(() => step2.layout_json ?? gridPreset(4));
  const [tree, setTree] = useState<LayoutTree>(start);
  const [selected, setSelected] = useState<string | null>(() => panesOf(start.root)[0]?.id ?? null);
  const apply = (next: LayoutTree, pick: string | null) => {
    setTree(next);
    setSelected(pick);
    setLayout(next, "custom");
  };
  const split = (where: "right" | "down") => {
    if (!selected) return;
    const { tree: next, newId } = splitPane(tree, selected, where);
    apply(next, newId);
  };
  const remove = () => {
    if (!selected) return;
    const next = removePane(tree, selected);
    if (next) apply(next, panesOf(next.root)[0]?.id ?? null);
  };
  const draw = (n: LayoutNode): JSX.Element =>
    n.type === "pane" ? (
      <button key={n.id} type="button" data-testid={`custom-pane-${n.id}`} onClick={() => setSelected(n.id)}
        className={`flex flex-1 items-center justify-center rounded border text-xs ${selected === n.id ? "border-emerald-500 bg-emerald-900/30" : "border-neutral-700"}`}>{n.id}</button>
    ) : (
      <div className={`flex flex-1 gap-1 ${n.direction === "vertical" ? "flex-row" : "flex-col"}`}>{n.children.map((c, i) => <div key={i} className="flex flex-1">{draw(c)}</div>)}</div>
    );
  const count = panesOf(tree.root).length;
  return (
    <div className="flex flex-col gap-2">
      <div className="flex gap-2">
        <button type="button" className={buttonClass.secondary} data-testid="custom-split-right" disabled={!selected} onClick={() => split("right")}>Split right</button>
        <button type="button" className={buttonClass.secondary} data-testid="custom-split-down" disabled={!selected} onClick={() => split("down")}>Split down</button>
        <button type="button" className={buttonClass.danger} data-testid="custom-remove" disabled={!selected || tree.root.type === "pane"} onClick={remove}>Remove pane</button>
        <div className="flex-1" />
        <button type="button" className="text-neutral-400" data-testid="custom-reset" onClick={() => {
          setTree(start);
          setSelected(panesOf(start.root)[0]?.id ?? null);
          setLayout(gridPreset(4), "grid-preset");
        }}>Reset</button>
      </div>
      <div role="application" aria-label="Custom layout composer" data-testid="custom-layout-canvas" className="flex h-40 rounded border border-neutral-800 p-1">{draw(tree.root)}</div>
      <div className="text-xs text-neutral-500">{`${count} pane${count === 1 ? "" : "s"} · ${selected ? `selected: ${selected}` : "no pane selected"}`}</div>
    </div>
  );
}

function StepLayout() {
  const { step2, setLayout } = useWizardStore();
  const current = step2.layout_json ? JSON.stringify(step2.layout_json) : null;
  const [tab, setTab] = useState<"recent" | "rooms" | "custom">(step2.source === "custom" ? "custom" : step2.source === "room-preset" ? "rooms" : "recent");
  const [choices, setChoices] = useState<LayoutChoice[]>([]);
  const [rooms, setRooms] = useState<RoomPreset[]>([]);
  useEffect(() => {
    void loadLayoutChoices().then(setChoices);
    void loadRoomPresets().then(setRooms);
  }, []);
  return (
    <div className="flex flex-col gap-4">
      <div>
        <h3 className="text-lg font-semibold text-neutral-100">How many terminals?</h3>
        <p className="text-neutral-400">Pick a grid, replay a recent layout, drop a Room preset, or compose a custom one.</p>
      </div>
      <div role="group" aria-label="Terminal grid presets" className="flex gap-2">
        {GRID_SIZES.map((n) => {
          const tree = gridPreset(n);
          const pressed = step2.source === "grid-preset" && current === JSON.stringify(tree);
          return (
            <button key={n} type="button" data-testid={`grid-preset-${n}`} aria-label={`${n} terminal${n === 1 ? "" : "s"}`} aria-pressed={pressed}
              onClick={() => setLayout(tree, "grid-preset")}
              className={`relative flex flex-col items-center gap-1 rounded-md border p-2 ${pressed ? "border-emerald-500 bg-neutral-800" : "border-neutral-800"}`}>
              <Preview node={tree.root} />
              <span>{n}</span>
              {pressed && <Check className="absolute right-1 top-1 h-3 w-3 text-emerald-400" />}
            </button>
          );
        })}
      </div>
      <div role="tablist" aria-label="Layout sources" className="flex gap-2 border-b border-neutral-800">
        {(["recent", "rooms", "custom"] as const).map((t) => (
          <button key={t} type="button" role="tab" aria-selected={tab === t} data-testid={`step2-tab-${t}`} onClick={() => setTab(t)}
            className={tab === t ? "border-b-2 border-emerald-500 px-2 py-1 text-neutral-100" : "px-2 py-1 text-neutral-500"}>{t === "recent" ? "Recent" : t === "rooms" ? "Room presets" : "Custom"}</button>
        ))}
      </div>
      {tab === "custom" ? (
        <CustomComposer />
      ) : tab === "rooms" ? (
        rooms.length === 0 ? (
          <p className="text-xs text-neutral-500">Room presets failed to load — check the app log.</p>
        ) : (
          <div className="grid grid-cols-[repeat(auto-fill,minmax(220px,1fr))] gap-2">
            {rooms.map((r) => (
              <button key={r.id} type="button" data-testid={`room-preset-${r.id}`} aria-pressed={step2.selected_room_preset_id === r.id} onClick={() => setLayout(r.layout, "room-preset", r.id)}
                className={`flex gap-2 rounded-md border p-2 text-left ${step2.selected_room_preset_id === r.id ? "border-emerald-500" : "border-neutral-800"}`}>
                <Preview node={r.layout.root} />
                <span className="min-w-0">
                  <span className="block font-medium text-neutral-100">{r.name}</span>
                  <span className="block text-xs text-neutral-400">{r.description}</span>
                  <span className="block text-xs text-neutral-500">{distributionSummary(r)}</span>
                </span>
              </button>
            ))}
          </div>
        )
      ) : choices.length === 0 ? (
        <p className="text-xs text-neutral-500">Recent layouts will appear here after you launch a Hive.</p>
      ) : (
        <div className="flex flex-wrap gap-2">
          {choices.map((c) => (
            <button key={c.key} type="button" aria-pressed={current === JSON.stringify(c.layout)} onClick={() => setLayout(c.layout, sourceOfChoice(c.layout))}
              className={`flex flex-col items-center gap-1 rounded-md border p-2 ${current === JSON.stringify(c.layout) ? "border-emerald-500" : "border-neutral-800"}`}>
              <Preview node={c.layout.root} />
              <span className="max-w-[72px] truncate text-xs">{c.name}</span>
            </button>
          ))}
        </div>
      )}
      {step2.layout_json && (
        <div data-testid="step2-summary" className="flex items-center gap-3">
          <Preview node={step2.layout_json.root} size={48} />
          <div>
            <div>{`${step2.terminal_count} pane${step2.terminal_count === 1 ? "" : "s"} selected`}</div>
            <div className="text-xs text-neutral-500">Source: {step2.source}{step2.selected_room_preset_id ? ` (${step2.selected_room_preset_id})` : ""}</div>
          </div>
        </div>
      )}
    </div>
  );
}

function StepAgents() {
  const { step2, step3, setSlots, setName, setColor } = useWizardStore();
  const hiveCount = useOpenHivesStore((s) => s.hives.length);
  const [registry, setRegistry] = useState<CliRegistryEntry[]>([]);
  const [detections, setDetections] = useState<CliDetection[]>([]);

  useEffect(() => {
    getCliRegistry().then(setRegistry, (e) => console.error("[wizard] registry failed", e));
    detectAllClis(false).then(setDetections, (e) => console.error("[wizard] detection failed", e));
    const s = useWizardStore.getState();
    if (s.step1.validation.status === "ok" && s.step3.hive_name.trim() === "" && s.step1.validation.basename !== "") {
      s.setName(s.step1.validation.basename.slice(0, 48));
      s.setColor(PALETTE[hiveCount % PALETTE.length]!);
    }
  }, [hiveCount]);

  const nameState = useNameAvailability(step3.hive_name);
  const [room, setRoom] = useState<RoomPreset | null>(null);
  useEffect(() => {
    if (step2.selected_room_preset_id) void loadRoomPresets().then((all) => setRoom(all.find((r) => r.id === step2.selected_room_preset_id) ?? null));
  }, [step2.selected_room_preset_id]);
  const installed = installedIds(registry, detections);
  const total = step2.terminal_count;
  const filled = step3.slots.length;
  const countOf = (id: string) => step3.slots.filter((s) => s.cli_id === id).length;
  const add = (id: string) => setSlots([...step3.slots, { cli_id: id }]);
  const drop = (id: string) => {
    const at = step3.slots.map((s) => s.cli_id).lastIndexOf(id);
    if (at >= 0) setSlots(step3.slots.filter((_, i) => i !== at));
  };
  const fill = (mode: QuickFillMode) => setSlots(quickFill(mode, installed, total));
  const noFill = installed.length === 0 || total === 0;
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center gap-3">
        <span>{filled}/{total}</span>
        <div role="progressbar" aria-label={`${filled} of ${total} slots filled`} data-testid="slots-progress-bar" className="h-1.5 flex-1 rounded bg-neutral-800">
          <div className={`h-full rounded ${filled === total && total > 0 ? "bg-emerald-400" : "bg-emerald-700"}`} style={{ width: `${total === 0 ? 0 : Math.min(100, (filled / total) * 100)}%` }} />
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
          <button type="button" className={`${buttonClass.secondary} ml-auto text-xs`} data-testid="reapply-room-preset" onClick={() => setSlots(distributeSlots(room.distribution, total))}>
            Re-apply preset&apos;s default CLI distribution
          </button>
        </div>
      )}
      <div className="grid max-h-48 grid-cols-2 gap-2 overflow-auto">
        {registry.map((entry) => {
          const detection = detections.find((d) => d.cli_id === entry.id);
          const isInstalled = detection?.status === "installed";
          return (
            <div key={entry.id} data-testid={`cli-card-${entry.id}`} className="flex items-center gap-2 rounded-md border border-neutral-800 p-2">
              <div className="min-w-0 flex-1">
                <div className="font-medium text-neutral-100">{entry.display_name}</div>
                <div className="text-xs text-neutral-500">{isInstalled ? `Installed${detection?.version ? ` · ${detection.version}` : ""}` : "Not installed"}</div>
              </div>
              <button type="button" aria-label={`Remove a ${entry.display_name} slot`} className="rounded p-1 hover:bg-neutral-800" disabled={countOf(entry.id) === 0} onClick={() => drop(entry.id)}><Minus className="h-3 w-3" /></button>
              <span data-testid={`cli-count-${entry.id}`}>{countOf(entry.id)}</span>
              <button type="button" aria-label={`Add a ${entry.display_name} slot`} className="rounded p-1 hover:bg-neutral-800" onClick={() => add(entry.id)}><Plus className="h-3 w-3" /></button>
            </div>
          );
        })}
      </div>
      <label className="flex flex-col gap-1">
        Hive name
        <input className={`${inputClass} ${nameState.status === "taken" ? "border-red-500" : ""}`} aria-invalid={nameState.status === "taken"} data-testid="wizard-hive-name" maxLength={48} value={step3.hive_name} onChange={(e) => setName(e.target.value)} />
        {nameState.status === "taken" && (
          <span className="text-xs text-red-400" data-testid="wizard-name-taken">
            Already in use{nameState.suggestion ? ` — try "${nameState.suggestion}"` : ""}
          </span>
        )}
      </label>
      <div role="radiogroup" aria-label="Hive colour" className="flex gap-2">
        {PALETTE.map((c) => (
          <button key={c} type="button" role="radio" aria-checked={step3.hive_color === c} aria-label={PALETTE_LABELS[c]} onClick={() => setColor(c)}
            className={`h-6 w-6 rounded-full ${step3.hive_color === c ? "ring-2 ring-white" : ""}`} style={{ background: hiveColorSwatch(c) }} />
        ))}
      </div>
    </div>
  );
}

const STEPS = ["Folder", "Layout", "Agents"] as const;

export function WizardDialog() {
  const s = useWizardStore();
  const launchable = launchableOf(s);
  const canNext = s.step === 1 ? s.step1.validation.status === "ok" : s.step2.layout_json !== null;
  return (
    <RadixDialog.Root open={s.open} onOpenChange={(open) => !open && s.closeWizard()}>
      <RadixDialog.Portal>
        <RadixDialog.Overlay className="fixed inset-0 z-50 bg-black/60" />
        <RadixDialog.Content data-testid="new-hive-wizard" aria-describedby={undefined}
          className="fixed left-1/2 top-1/2 z-50 flex h-[min(560px,calc(100vh-32px))] w-[min(720px,calc(100vw-32px))] -translate-x-1/2 -translate-y-1/2 flex-col rounded-xl border border-neutral-800 bg-neutral-900 text-sm text-neutral-200 shadow-2xl">
          <header className="flex items-center gap-4 border-b border-neutral-800 px-5 py-3">
            <RadixDialog.Title className="text-base font-semibold text-neutral-100">New Hive</RadixDialog.Title>
            <ol aria-label="Wizard progress" className="flex gap-3 text-xs">
              {STEPS.map((name, i) => (
                <li key={name} aria-current={s.step === i + 1 ? "step" : undefined} className={s.step === i + 1 ? "text-emerald-400" : s.step > i + 1 ? "text-neutral-300" : "text-neutral-600"}>
                  {s.step > i + 1 ? "✓ " : ""}{name}
                </li>
              ))}
            </ol>
            <RadixDialog.Close aria-label="Close wizard" className="ml-auto rounded p-1 hover:bg-neutral-800"><X className="h-4 w-4" /></RadixDialog.Close>
          </header>
          {s.resumePromptVisible && (
            <div className="flex items-center gap-2 border-b border-neutral-800 bg-neutral-800/50 px-5 py-2" data-testid="wizard-resume-prompt">
              <span className="flex-1">Resume your unfinished Hive (step {s.step})?</span>
              <button type="button" className={buttonClass.secondary} onClick={() => void s.discardDraft()}>Start over</button>
              <button type="button" className={buttonClass.primary} onClick={s.resumeDraft}>Resume</button>
            </div>
          )}
          <div className="min-h-0 flex-1 overflow-auto px-5 py-4">
            {s.step === 1 ? <StepFolder /> : s.step === 2 ? <StepLayout /> : <StepAgents />}
          </div>
          <footer className="flex items-center gap-2 border-t border-neutral-800 px-5 py-3">
            <button type="button" className={buttonClass.secondary} onClick={() => { void s.discardDraft(); s.closeWizard(); }}>Cancel</button>
            <div className="flex-1" />
            {s.step > 1 && <button type="button" className={buttonClass.secondary} data-testid="wizard-back" onClick={() => s.setStep((s.step - 1) as 1 | 2)}>Back</button>}
            {s.step < 3 ? (
              <button type="button" className={buttonClass.primary} data-testid="wizard-next" disabled={!canNext} onClick={() => s.setStep((s.step + 1) as 2 | 3)}>Next</button>
            ) : (
              <button type="button" className={buttonClass.primary} data-testid="wizard-launch" disabled={!launchable || s.launching} onClick={() => void s.launch()}>
                {s.launching ? "Launching…" : "Launch Hive"}
              </button>
            )}
          </footer>
          {s.launchError && <p role="alert" data-testid="wizard-launch-error" className="px-5 pb-3 text-red-400">{s.launchError}</p>}
        </RadixDialog.Content>
      </RadixDialog.Portal>
    </RadixDialog.Root>
  );
}

