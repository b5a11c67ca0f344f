// Memories as cards (list or grid), search hits, and the type chip they all show.
import { Virtuoso } from "react-virtuoso";
import type { MemorySummary, MemoryType } from "../contracts/memory";
import { cn } from "../shell/cn";
import type { SearchHit } from "./memorySearch";
import { relativeTime, snippetParts } from "./memoryText";

/** Above this many cards the list is virtualised (only a merged tag list gets there). */
export const PLAIN_LIST_MAX = 200;

export function TypeChip({ type }: { type: MemoryType }) {
  return <span className={`memory-type-chip memory-type-chip--${type}`}>{type}</span>;
}

function MemoryCard({ item, selected, onSelect }: { item: MemorySummary; selected: boolean; onSelect: (id: string) => void }) {
  return (
    <button
      type="button"
      aria-label={`memory ${item.name}`}
      aria-current={selected || undefined}
      data-memory-id={item.id}
      className={cn("memory-card", selected && "memory-card--selected")}
      onClick={() => onSelect(item.id)}
    >
      <span className="flex items-center gap-2">
        <span className="truncate font-medium text-neutral-100">{item.name}</span>
        <TypeChip type={item.type} />
      </span>
      {item.description !== "" && <span className="memory-card__description">{item.description}</span>}
      <span className="flex items-center gap-2 text-xs text-neutral-500">
        {item.tags.slice(0, 4).map((tag) => (
          <span key={tag} className="text-neutral-400">
            #{tag}
          </span>
        ))}
        <span className="ml-auto">{relativeTime(item.updated_at)}</span>
      </span>
    </button>
  );
}

export function MemoryCards({
  items,
  view,
  selectedId,
  onSelect,
}: {
  items: MemorySummary[];
  view: "list" | "grid";
  selectedId: string | null;
  onSelect: (id: string) => void;
}) {
  const card = (item: MemorySummary) => <MemoryCard key={item.id} item={item} selected={item.id === selectedId} onSelect={onSelect} />;
  if (view === "grid") return <div className="memory-grid">{items.map(card)}</div>;
  if (items.length > PLAIN_LIST_MAX) {
    return (
      <Virtuoso
        className="memory-virtual-list"
        data-testid="memory-virtual-list"
        data={items}
        increaseViewportBy={400}
        computeItemKey={(_, item) => item.id}
        itemContent={(_, item) => <div className="pb-2">{card(item)}</div>}
      />
    );
  }
  return <div className="flex flex-col gap-2" data-testid="memory-plain-list">{items.map(card)}</div>;
}

export function Snippet({ text }: { text: string }) {
  return (
    <span className="memory-snippet">
      {snippetParts(text).map((part, i) => (part.marked ? <mark key={i}>{part.text}</mark> : <span key={i}>{part.text}</span>))}
    </span>
  );
}

export function SearchResults({ hits, onSelect }: { hits: SearchHit[]; onSelect: (id: string) => void }) {
  return (
    <div className="flex flex-col gap-2">
      {hits.map((hit) => (
        <button key={hit.id} type="button" aria-label={`memory ${hit.name}`} className="memory-card" onClick={() => onSelect(hit.id)}>
          <span className="flex items-center gap-2">
            <span className="truncate font-medium text-neutral-100">{hit.name}</span>
            <TypeChip type={hit.type} />
          </span>
          <Snippet text={hit.snippet} />
        </button>
      ))}
    </div>
  );
}
