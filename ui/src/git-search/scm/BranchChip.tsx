// The current branch and a read-only, filterable list of the repository's branches.
import { useEffect, useMemo, useRef, useState, type FocusEvent } from "react";
import { GitBranch } from "lucide-react";
import { Virtuoso } from "react-virtuoso";
import type { GitBranches } from "../../contracts/git";

export const BRANCH_LIST_VIRTUAL_AFTER = 50;
export const BRANCH_LIST_HEIGHT = 280;
export const CHECKOUT_LATER = "Checkout coming v1.1";

export interface BranchItem {
  group: "Local" | "Remote";
  name: string;
  current: boolean;
}

/** The branches whose name holds the trimmed filter (ignoring case): local ones first, then remote. */
export function filterBranches(branches: GitBranches | null, filter: string): BranchItem[] {
  if (!branches) return [];
  const wanted = filter.trim().toLowerCase();
  const keep = (name: string) => wanted === "" || name.toLowerCase().includes(wanted);
  return [
    ...branches.local.filter((b) => keep(b.name)).map((b) => ({ group: "Local" as const, name: b.name, current: b.is_head })),
    ...branches.remote.filter((b) => keep(b.name)).map((b) => ({ group: "Remote" as const, name: b.name, current: b.is_head })),
  ];
}

function BranchRow({ item }: { item: BranchItem }) {
  return (
    <div role="option" aria-selected={item.current} title={CHECKOUT_LATER} className="flex items-center gap-2 px-2 py-1 text-xs text-neutral-300">
      <span className="w-12 shrink-0 text-[10px] uppercase text-neutral-500">{item.group}</span>
      <span className="min-w-0 flex-1 truncate">{item.name}</span>
      {item.current && <span className="rounded bg-emerald-900/60 px-1 text-[10px] text-emerald-300">current</span>}
    </div>
  );
}

export function BranchChip({ current, branches }: { current: string | null; branches: GitBranches | null }) {
  const [open, setOpen] = useState(false);
  const [filter, setFilter] = useState("");
  const filterRef = useRef<HTMLInputElement>(null);
  const items = useMemo(() => filterBranches(branches, filter), [branches, filter]);
  const name = current ?? "(detached HEAD)";

  useEffect(() => {
    if (open) filterRef.current?.focus();
    else setFilter("");
  }, [open]);

  const onBlur = (e: FocusEvent<HTMLDivElement>) => {
    if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setOpen(false);
  };

  return (
    <div className="relative" onBlur={onBlur} onKeyDown={(e) => e.key === "Escape" && setOpen(false)}>
      <button
        type="button"
        aria-label={`Current branch: ${name}`}
        aria-expanded={open}
        className="flex max-w-full items-center gap-1.5 rounded-full border border-neutral-700 bg-neutral-900 px-2.5 py-0.5 text-xs text-neutral-200 hover:bg-neutral-800"
        onClick={() => setOpen(!open)}
      >
        <GitBranch className="h-3.5 w-3.5 shrink-0" aria-hidden />
        <span className="truncate">{name}</span>
      </button>
      {open && (
        <div className="absolute left-0 top-full z-20 mt-1 w-72 rounded-md border border-neutral-700 bg-neutral-900 shadow-xl">
          <input
            ref={filterRef}
            aria-label="Filter branches"
            placeholder="Filter branches..."
            value={filter}
            onChange={(e) => setFilter(e.target.value)}
            className="w-full border-b border-neutral-800 bg-transparent px-2 py-1.5 text-xs text-neutral-100 outline-none"
          />
          <div role="listbox" aria-label="Branches">
            {items.length === 0 ? (
              <p className="px-2 py-1.5 text-xs text-neutral-500">No matches</p>
            ) : items.length > BRANCH_LIST_VIRTUAL_AFTER ? (
              <Virtuoso style={{ height: BRANCH_LIST_HEIGHT }} data={items} itemContent={(_, item) => <BranchRow item={item} />} />
            ) : (
              items.map((item) => <BranchRow key={`${item.group}:${item.name}`} item={item} />)
            )}
          </div>
          <p className="border-t border-neutral-800 px-2 py-1 text-[11px] text-neutral-500">{CHECKOUT_LATER}</p>
        </div>
      )}
    </div>
  );
}
