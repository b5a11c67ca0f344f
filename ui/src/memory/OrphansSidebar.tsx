// The memories nothing links to and that link nowhere, in a section closed by default.
import { useCallback, useState } from "react";
import type { MemorySummary } from "../contracts/memory";
import { ContextMenu } from "../shell/ContextMenu";
import type { ConnectionsClient } from "./memoryApi";
import { TypeChip } from "./MemoryCards";
import { useIndexedLoad } from "./useIndexedLoad";

export function OrphansSidebar({ connections, onSelect }: { connections: ConnectionsClient; onSelect: (id: string) => void }) {
  const fetch = useCallback(() => connections.listOrphans({}).then((answer) => answer.orphans), [connections]);
  const { value: orphans, loading, error, load } = useIndexedLoad<MemorySummary[]>(fetch);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);

  const count = orphans?.length ?? 0;
  let body;
  if (loading && orphans === null) {
    body = (
      <div aria-busy="true" className="flex flex-col gap-1">
        <span className="memory-skeleton" />
        <span className="memory-skeleton" />
      </div>
    );
  } else if (error !== null) {
    body = (
      <p className="text-xs text-red-300">
        Could not load orphans: {error}{" "}
        <button type="button" className="underline" onClick={load}>
          Retry
        </button>
      </p>
    );
  } else if (count === 0) {
    body = <p className="text-xs text-neutral-500">Every memory has at least one link — your graph is fully connected.</p>;
  } else {
    body = (
      <ul className="flex flex-col gap-1">
        {orphans?.map((o) => (
          <li key={o.id}>
            <button
              type="button"
              className="memory-orphan"
              onClick={() => onSelect(o.id)}
              onContextMenu={(e) => {
                e.preventDefault();
                setMenu({ x: e.clientX, y: e.clientY });
              }}
            >
              <TypeChip type={o.type} />
              <span className="truncate text-neutral-200">{o.name}</span>
              {o.description !== "" && <span className="truncate text-xs text-neutral-500">{o.description}</span>}
            </button>
          </li>
        ))}
      </ul>
    );
  }

  return (
    <details className="memory-orphans" aria-label="Orphans">
      <summary className="cursor-pointer select-none text-xs font-semibold uppercase tracking-wide text-neutral-400">
        Orphans <span className="text-neutral-500">({count})</span>
      </summary>
      <div className="mt-2">{body}</div>
      {menu && (
        <ContextMenu x={menu.x} y={menu.y} label="Orphan actions" rows={[{ label: "Suggest connections", run: () => setMenu(null) }]} onClose={() => setMenu(null)} />
      )}
    </details>
  );
}
