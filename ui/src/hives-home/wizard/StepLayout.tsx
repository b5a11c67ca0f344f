// Step 2 of the wizard: a grid preset, a saved or recent layout, a room preset or a hand-made split layout.
import { Check } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { splitShares } from "../../contracts/layoutTree";
import { buttonClass } from "../../shell/Dialog";
import { LayoutPreview } from "./LayoutPreview";
import { SavePresetDialog } from "./SavePresetDialog";
import { GRID_SIZES, gridPreset, panesOf, removePane, splitPane, type LayoutNode, type LayoutTree } from "./layoutTree";
import { distributionSummary, layoutChoices, sourceOfChoice } from "./layoutLists";
import { useWizardStore, type Step2 } from "./wizardStore";

const panesText = (n: number) => `${n} pane${n === 1 ? "" : "s"}`;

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
  // Each box takes its share of its split, as the hive's grid will give it.
  const draw = (n: LayoutNode, key: string, share = 1): JSX.Element => {
    const grow = { flex: `${share} 1 0` };
    if (n.type === "pane") {
      return (
        <button key={key} type="button" style={grow} data-testid={`custom-pane-${n.id}`} aria-pressed={selected === n.id} onClick={() => setSelected(n.id)}
          className={`flex min-h-0 min-w-0 items-center justify-center rounded border text-xs ${selected === n.id ? "border-emerald-500 bg-emerald-900/30" : "border-neutral-700"}`}>{n.id}</button>
      );
    }
    const shares = splitShares(n);
    return (
      <div key={key} style={grow} className={`flex min-h-0 min-w-0 gap-1 ${n.direction === "vertical" ? "flex-row" : "flex-col"}`}>
        {n.children.map((c, i) => draw(c, `${key}.${i}`, shares[i]))}
      </div>
    );
  };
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
      <div role="application" aria-label="Custom layout composer" data-testid="custom-layout-canvas" className="flex h-80 rounded border border-neutral-800 p-1">{draw(tree.root, "r")}</div>
      <div className="flex items-center gap-2 text-xs text-neutral-500">
        <LayoutPreview node={tree.root} size={48} />
        {`${panesText(count)} · ${selected ? `selected: ${selected}` : "no pane selected"}`}
      </div>
    </div>
  );
}

type LayoutTab = "recent" | "rooms" | "custom";
const TAB_OF_SOURCE: Partial<Record<NonNullable<Step2["source"]>, LayoutTab>> = { recent: "recent", "room-preset": "rooms", custom: "custom" };

function RecentChoices({ current }: { current: string | null }) {
  const { layoutPresets, recentLayouts, setLayout, deleteLayoutPreset } = useWizardStore();
  const choices = useMemo(() => layoutChoices(layoutPresets, recentLayouts), [layoutPresets, recentLayouts]);
  if (choices.length === 0) return <p className="text-xs text-neutral-500">Recent layouts will appear here after you launch a Hive.</p>;
  return (
    <div className="flex flex-wrap gap-2" data-testid="step2-recent-list">
      {choices.map((c) => {
        const pressed = current === JSON.stringify(c.layout);
        return (
          <div key={c.key} className="flex flex-col items-center">
            <button type="button" aria-pressed={pressed} data-testid={`layout-choice-${c.key}`} onClick={() => setLayout(c.layout, sourceOfChoice(c.layout))}
              className={`flex flex-col items-center gap-1 rounded-md border p-2 ${pressed ? "border-emerald-500" : "border-neutral-800"}`}>
              <LayoutPreview node={c.layout.root} caption={`${c.name} layout`} />
              <span className="max-w-[72px] truncate text-xs">{c.name}</span>
            </button>
            {c.presetId !== null && (
              <button type="button" className="text-[11px] text-neutral-500 underline hover:text-red-400" aria-label={`Delete preset ${c.name}`}
                onClick={() => void deleteLayoutPreset(c.presetId!)}>Remove</button>
            )}
          </div>
        );
      })}
    </div>
  );
}

function RoomChoices() {
  const { roomPresets, step2, setLayout } = useWizardStore();
  if (roomPresets.length === 0) return <p className="text-xs text-neutral-500">Room presets failed to load — check the app log.</p>;
  return (
    <div className="grid grid-cols-[repeat(auto-fill,minmax(220px,1fr))] gap-2">
      {roomPresets.map((r) => (
        <button key={r.id} type="button" data-testid={`room-preset-${r.id}`} aria-pressed={step2.selected_room_preset_id === r.id} onClick={() => setLayout(r.layout_json, "room-preset", r.id)}
          className={`flex gap-2 rounded-md border p-2 text-left ${step2.selected_room_preset_id === r.id ? "border-emerald-500" : "border-neutral-800"}`}>
          <LayoutPreview node={r.layout_json.root} caption={`${r.name} layout`} />
          <span className="min-w-0">
            <span className="block font-medium text-neutral-100">{r.name}</span>
            <span className="block text-xs text-neutral-400">{r.description}</span>
            <span className="block text-xs text-neutral-500">{distributionSummary(r)}</span>
          </span>
        </button>
      ))}
    </div>
  );
}

export function StepLayout() {
  const { step2, setLayout, saveLayoutPreset } = useWizardStore();
  const current = step2.layout_json ? JSON.stringify(step2.layout_json) : null;
  const [tab, setTab] = useState<LayoutTab>((step2.source && TAB_OF_SOURCE[step2.source]) ?? "recent");
  const [saving, setSaving] = useState(false);
  useEffect(() => {
    const follow = step2.source && TAB_OF_SOURCE[step2.source];
    if (follow) setTab(follow);
  }, [step2.source]);
  return (
    <div className="flex flex-col gap-4">
      <div>
        <h3 className="text-lg font-semibold text-neutral-100">How many terminals?</h3>
        <p className="text-neutral-400">Pick a grid, replay a recent layout, drop a Room preset, or compose a custom one.</p>
      </div>
      <section aria-label="Grid presets" className="flex flex-col gap-1">
        <h4 className="text-xs uppercase tracking-wide text-neutral-500">Grid presets</h4>
        <div role="group" aria-label="Terminal grid presets" className="flex gap-2">
          {GRID_SIZES.map((n) => {
            const tree = gridPreset(n);
            const pressed = step2.source === "grid-preset" && current === JSON.stringify(tree);
            return (
              <button key={n} type="button" data-testid={`grid-preset-${n}`} aria-label={`${n} terminal${n === 1 ? "" : "s"}`} aria-pressed={pressed}
                onClick={() => setLayout(tree, "grid-preset")}
                className={`relative flex flex-col items-center gap-1 rounded-md border p-2 ${pressed ? "-translate-y-0.5 border-emerald-500 bg-neutral-800 shadow-lg" : "border-neutral-800"}`}>
                <LayoutPreview node={tree.root} />
                <span>{n}</span>
                {pressed && <Check className="absolute right-1 top-1 h-3 w-3 text-emerald-400" />}
              </button>
            );
          })}
        </div>
      </section>
      <div className="flex items-end gap-2 border-b border-neutral-800">
        <div role="tablist" aria-label="Layout sources" className="flex gap-2">
          {(["recent", "rooms", "custom"] as const).map((t) => (
            <button key={t} type="button" role="tab" aria-selected={tab === t} data-testid={`step2-tab-${t}`} onClick={() => setTab(t)}
              className={tab === t ? "border-b-2 border-emerald-500 px-2 py-1 text-neutral-100" : "px-2 py-1 text-neutral-500"}>{t === "recent" ? "Recent" : t === "rooms" ? "Room presets" : "Custom"}</button>
          ))}
        </div>
        <button type="button" className="ml-auto mb-1 text-xs text-emerald-400 hover:underline disabled:cursor-not-allowed disabled:text-neutral-600 disabled:no-underline"
          data-testid="step2-save-preset" disabled={!step2.layout_json} onClick={() => setSaving(true)}>
          Save current layout as preset
        </button>
      </div>
      {tab === "custom" ? <CustomComposer /> : tab === "rooms" ? <RoomChoices /> : <RecentChoices current={current} />}
      {step2.layout_json && (
        <div data-testid="step2-summary" className="flex items-center gap-3">
          <LayoutPreview node={step2.layout_json.root} size={48} />
          <div>
            <div>{`${panesText(step2.terminal_count)} selected`}</div>
            <div className="text-xs text-neutral-500">Source: {step2.source}{step2.selected_room_preset_id ? ` (${step2.selected_room_preset_id})` : ""}</div>
          </div>
        </div>
      )}
      <SavePresetDialog open={saving} onClose={() => setSaving(false)} onSave={(name) => saveLayoutPreset(name, useWizardStore.getState().step2.layout_json)} />
    </div>
  );
}
