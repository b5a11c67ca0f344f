// One agent CLI from the registry with what this machine has of it: either a counter of
// the worker slots it gets (with each slot's settings) or one choice of a radio group.
import { ChevronDown, ChevronRight, ExternalLink, Minus, Plus, Trash2 } from "lucide-react";
import { useState, type KeyboardEvent, type MouseEvent } from "react";
import { isDesktop } from "../contracts/bridge";
import { cn } from "../shell/cn";
import { shellApi } from "../shell/shellApi";
import type { CliDetection, CliRegistryEntry, HostOs } from "./cliRegistry";

export const POST_MVP_TOOLTIP = "This CLI integration ships post-MVP. Use Claude Code, Codex, OpenCode, or Aider for now.";
export const CUSTOM_COMMAND_LABEL = "Custom command (optional, overrides default)";

export interface CliCardSlotSettings {
  model_variant?: string | null;
  working_dir?: string | null;
  custom_command?: string | null;
}

/** One slot of this card's CLI: its place in the whole slot list and among this CLI's slots. */
export interface CliCardSlot {
  slot: CliCardSlotSettings;
  position: number;
  positionInCli: number;
}

export type CliCardSlotChange = { model_variant: string } | { working_dir: string };

export interface CliCardProps {
  entry: CliRegistryEntry;
  detection?: CliDetection | null;
  slotsForThisCli?: CliCardSlot[];
  count: number;
  total: number;
  filled: number;
  hostOs: HostOs;
  mode?: "counter" | "single-select";
  postMvp?: boolean;
  selectedCliId?: string | null;
  onSelect?: (cliId: string) => void;
  onBump?: (delta: 1 | -1) => void;
  onUpdateSlot?: (position: number, change: CliCardSlotChange) => void;
  onRemoveSlot?: (position: number) => void;
  onCustomCommandChange?: (text: string) => void;
}

const fieldClass =
  "rounded border border-neutral-700 bg-neutral-950 px-2 py-1 text-xs text-neutral-100 outline-none focus:border-emerald-500";

/** The custom command of a CLI; the registry's own invocation is the hint of what it replaces. */
export function CustomCommandField({
  entry,
  value,
  onChange,
  id,
}: {
  entry: CliRegistryEntry;
  value: string;
  onChange: (text: string) => void;
  id?: string;
}) {
  return (
    <label className="flex flex-col gap-1 text-xs text-neutral-400">
      {CUSTOM_COMMAND_LABEL}
      <input
        id={id}
        className={cn(fieldClass, "font-mono")}
        placeholder={entry.default_invocation_template}
        value={value}
        spellCheck={false}
        onChange={(e) => onChange(e.target.value)}
      />
    </label>
  );
}

function InstallLink({ entry, hostOs }: { entry: CliRegistryEntry; hostOs: HostOs }) {
  const open = (event: MouseEvent<HTMLAnchorElement>) => {
    // A radio card must not be chosen by following its link.
    event.stopPropagation();
    if (!isDesktop()) return;
    event.preventDefault();
    void shellApi.openExternal(entry.homepage_url).catch((e) => console.error("[cli-card] opening the homepage failed", e));
  };
  return (
    <a
      href={entry.homepage_url}
      target="_blank"
      rel="noopener noreferrer"
      title={entry.install_hint[hostOs]}
      data-testid={`cli-install-link-${entry.id}`}
      className="inline-flex items-center gap-0.5 text-xs text-amber-300 hover:underline"
      onClick={open}
      onKeyDown={(e) => e.stopPropagation()}
    >
      {"not installed "}
      <ExternalLink aria-hidden className="h-3 w-3" />
    </a>
  );
}

function SlotRow({
  entry,
  item,
  onUpdateSlot,
  onRemoveSlot,
}: {
  entry: CliRegistryEntry;
  item: CliCardSlot;
  onUpdateSlot?: CliCardProps["onUpdateSlot"];
  onRemoveSlot?: CliCardProps["onRemoveSlot"];
}) {
  const n = item.positionInCli + 1;
  const model = item.slot.model_variant || entry.supported_models[0] || "";
  return (
    <li className="flex items-center gap-2" data-testid={`cli-slot-${entry.id}-${n}`}>
      <span className="w-12 shrink-0 text-xs text-neutral-500">{`slot ${n}`}</span>
      <select
        aria-label={`model for slot ${n}`}
        className={cn(fieldClass, "min-w-0 flex-1")}
        value={model}
        onChange={(e) => onUpdateSlot?.(item.position, { model_variant: e.target.value })}
      >
        {entry.supported_models.map((m) => (
          <option key={m} value={m}>
            {m}
          </option>
        ))}
      </select>
      <input
        aria-label={`working dir for slot ${n}`}
        placeholder="cwd (relative)"
        className={cn(fieldClass, "min-w-0 flex-1")}
        value={item.slot.working_dir ?? ""}
        onChange={(e) => onUpdateSlot?.(item.position, { working_dir: e.target.value })}
      />
      <button
        type="button"
        aria-label={`remove slot ${n}`}
        className="rounded p-1 text-neutral-400 hover:bg-neutral-800 hover:text-red-400"
        onClick={() => onRemoveSlot?.(item.position)}
      >
        <Trash2 aria-hidden className="h-3 w-3" />
      </button>
    </li>
  );
}

export function CliCard({
  entry,
  detection,
  slotsForThisCli = [],
  count,
  total,
  filled,
  hostOs,
  mode = "counter",
  postMvp = false,
  selectedCliId = null,
  onSelect,
  onBump,
  onUpdateSlot,
  onRemoveSlot,
  onCustomCommandChange,
}: CliCardProps) {
  const [expanded, setExpanded] = useState(false);
  const installed = detection?.status === "installed";
  const counter = mode === "counter";
  const selected = !counter && selectedCliId === entry.id;
  const showSlots = counter && expanded && count > 0;

  const header = (
    <div className="flex min-w-0 flex-wrap items-center gap-1.5">
      {counter && count > 0 && (
        <button
          type="button"
          aria-label={expanded ? "Collapse slot config" : "Expand slot config"}
          aria-expanded={expanded}
          className="rounded p-0.5 text-neutral-400 hover:bg-neutral-800"
          onClick={() => setExpanded((v) => !v)}
        >
          {expanded ? <ChevronDown aria-hidden className="h-3 w-3" /> : <ChevronRight aria-hidden className="h-3 w-3" />}
        </button>
      )}
      {!counter && (
        <span
          aria-hidden
          className={cn(
            "flex h-3.5 w-3.5 shrink-0 items-center justify-center rounded-full border",
            selected ? "border-emerald-400" : "border-neutral-600",
          )}
        >
          {selected && <span className="h-1.5 w-1.5 rounded-full bg-emerald-400" />}
        </span>
      )}
      <span className="font-medium text-neutral-100">{entry.display_name}</span>
      {postMvp && (
        <span title={POST_MVP_TOOLTIP} className="rounded bg-amber-900/60 px-1.5 py-0.5 text-[10px] font-medium text-amber-200">
          Coming post-MVP
        </span>
      )}
      {installed && detection?.version && (
        <span className="rounded bg-emerald-900/50 px-1.5 py-0.5 text-[10px] text-emerald-200">{`v${detection.version}`}</span>
      )}
      {!installed && <InstallLink entry={entry} hostOs={hostOs} />}
      <span className="flex w-full flex-wrap gap-1">
        {entry.capabilities.slice(0, 4).map((c, i) => (
          <span key={`${c}-${i}`} className="rounded bg-neutral-800 px-1.5 py-0.5 text-[10px] text-neutral-400">
            {c}
          </span>
        ))}
      </span>
    </div>
  );

  const common = {
    "data-testid": `cli-card-${entry.id}`,
    "data-status": detection?.status ?? "unknown",
    style: installed ? undefined : { opacity: 0.82 },
  };

  if (!counter) {
    const choose = () => onSelect?.(entry.id);
    return (
      <div
        {...common}
        role="radio"
        aria-checked={selected}
        aria-label={entry.display_name}
        tabIndex={selected || selectedCliId === null ? 0 : -1}
        onClick={choose}
        onKeyDown={(e: KeyboardEvent<HTMLDivElement>) => {
          if (e.key === " " || e.key === "Enter") {
            e.preventDefault();
            choose();
          }
        }}
        className={cn(
          "cursor-pointer rounded-md border p-2 outline-none transition focus-visible:ring-1 focus-visible:ring-emerald-400",
          selected ? "border-emerald-400 shadow-[0_0_10px_rgba(52,211,153,0.35)]" : "border-neutral-800 hover:border-neutral-700",
        )}
      >
        {header}
      </div>
    );
  }

  const first = slotsForThisCli[0];
  return (
    <div {...common} className="flex flex-col gap-2 rounded-md border border-neutral-800 p-2">
      <div className="flex items-start gap-2">
        <div className="min-w-0 flex-1">{header}</div>
        <button
          type="button"
          aria-label={`Decrement ${entry.display_name}`}
          className="rounded p-1 hover:bg-neutral-800 disabled:opacity-40"
          disabled={count === 0}
          onClick={() => onBump?.(-1)}
        >
          <Minus aria-hidden className="h-3 w-3" />
        </button>
        <span data-testid={`cli-count-${entry.id}`} className="w-4 text-center tabular-nums">
          {count}
        </span>
        <button
          type="button"
          aria-label={`Increment ${entry.display_name}`}
          className="rounded p-1 hover:bg-neutral-800 disabled:opacity-40"
          disabled={filled >= total || count >= total}
          onClick={() => onBump?.(1)}
        >
          <Plus aria-hidden className="h-3 w-3" />
        </button>
      </div>
      {showSlots && (
        <div className="flex flex-col gap-2 border-t border-neutral-800 pt-2">
          <ul className="flex flex-col gap-1.5">
            {slotsForThisCli.map((item) => (
              <SlotRow key={item.position} entry={entry} item={item} onUpdateSlot={onUpdateSlot} onRemoveSlot={onRemoveSlot} />
            ))}
          </ul>
          <CustomCommandField entry={entry} value={first?.slot.custom_command ?? ""} onChange={(text) => onCustomCommandChange?.(text)} />
        </div>
      )}
    </div>
  );
}

/** This CLI's slots out of the whole list, each with both of its positions. */
export function slotsOfCli<T extends CliCardSlotSettings & { cli_id: string }>(slots: T[], cliId: string): (CliCardSlot & { slot: T })[] {
  const out: (CliCardSlot & { slot: T })[] = [];
  slots.forEach((slot, position) => {
    if (slot.cli_id === cliId) out.push({ slot, position, positionInCli: out.length });
  });
  return out;
}
