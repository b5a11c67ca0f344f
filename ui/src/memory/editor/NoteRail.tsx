// The rail beside a note: the memories that link to it, and suggested connections.
import { useCallback, useEffect, useState } from "react";
import type { MemoryType } from "../../contracts/memory";
import type { ConnectionsClient } from "../memoryApi";
import { TypeChip } from "../MemoryCards";
import { useIndexedLoad } from "../useIndexedLoad";

function Skeletons({ count }: { count: number }) {
  return (
    <div aria-busy="true" className="flex flex-col gap-1">
      {Array.from({ length: count }, (_, i) => (
        <span key={i} className="memory-skeleton" />
      ))}
    </div>
  );
}

function Failure({ what, message, retry }: { what: string; message: string; retry: () => void }) {
  return (
    <p className="text-xs text-red-300">
      Could not load {what}: {message}{" "}
      <button type="button" className="underline" onClick={retry}>
        Retry
      </button>
    </p>
  );
}

interface Backlink {
  id: string;
  name: string;
  type: MemoryType;
  snippet_around_link: string;
}

export function BacklinksPanel({ connections, memoryId, slug, onSelect }: { connections: ConnectionsClient; memoryId: string; slug: string; onSelect: (id: string) => void }) {
  const fetch = useCallback(() => connections.findBacklinks({ name_or_id: memoryId }).then((a) => a.backlinks as Backlink[]), [connections, memoryId]);
  const { value, loading, error, load } = useIndexedLoad(fetch);
  let body;
  if (loading && value === null) body = <Skeletons count={3} />;
  else if (error !== null) body = <Failure what="backlinks" message={error} retry={load} />;
  else if (!value || value.length === 0)
    body = (
      <p className="text-xs text-neutral-500">
        No backlinks yet — link to this from another note with <code>[[{slug}]]</code>.
      </p>
    );
  else
    body = (
      <ul className="flex flex-col gap-1">
        {value.map((b) => (
          <li key={b.id}>
            <button type="button" className="memory-rail-row" onClick={() => onSelect(b.id)} aria-label={`backlink ${b.name}`}>
              <span className="flex items-center gap-2">
                <TypeChip type={b.type} />
                <span className="truncate text-neutral-100">{b.name}</span>
              </span>
              <span className="memory-rail-row__snippet">{b.snippet_around_link}</span>
            </button>
          </li>
        ))}
      </ul>
    );
  return (
    <section aria-label="Backlinks" className="memory-rail-section">
      <h4 className="memory-rail-title">
        Backlinks <span className="text-neutral-500">({value?.length ?? 0})</span>
      </h4>
      {body}
    </section>
  );
}

interface Suggestion {
  id: string;
  name: string;
  score: number;
  reason: string;
}

function ScoreBar({ score }: { score: number }) {
  const clamped = Math.min(1, Math.max(0, score));
  const percent = Math.round(clamped * 100);
  return (
    <span className="memory-score" role="img" aria-label={`score ${Math.round(score * 100)} out of 100`}>
      <span className={clamped > 0.5 ? "memory-score__fill memory-score__fill--high" : "memory-score__fill"} style={{ width: `${percent}%` }} />
    </span>
  );
}

export function SuggestionsPanel({
  connections,
  memoryId,
  embeddingsUnavailable,
  onInsert,
}: {
  connections: ConnectionsClient;
  memoryId: string;
  embeddingsUnavailable?: boolean;
  onInsert: (slug: string) => void;
}) {
  const [dismissed, setDismissed] = useState<ReadonlySet<string>>(new Set());
  const [noEmbeddings, setNoEmbeddings] = useState(false);
  const fetch = useCallback(
    () => connections.suggestConnections({ name_or_id: memoryId, top_n: 5 }).then((a) => a.suggestions as Suggestion[]),
    [connections, memoryId],
  );
  const { value, loading, error, load } = useIndexedLoad(fetch);
  useEffect(() => {
    let current = true;
    connections.hubStatus().then(
      (status) => current && setNoEmbeddings(status.embeddings_provider === "none"),
      // A status that cannot be read counts as embeddings being there.
      () => current && setNoEmbeddings(false),
    );
    return () => {
      current = false;
    };
  }, [connections]);
  const shown = (value ?? []).filter((s) => !dismissed.has(s.id));
  let body;
  if (loading && value === null) body = <Skeletons count={2} />;
  else if (error !== null) body = <Failure what="suggestions" message={error} retry={load} />;
  else if (shown.length === 0) body = <p className="text-xs text-neutral-500">No suggestions yet — add a few notes with shared tags or links and they will appear here.</p>;
  else
    body = (
      <ul className="flex flex-col gap-2">
        {shown.map((s) => (
          <li key={s.id} className="memory-suggestion" aria-label={`suggestion ${s.name}`}>
            <span className="flex items-center gap-2">
              <span className="truncate text-neutral-100">{s.name}</span>
              <ScoreBar score={s.score} />
            </span>
            <span className="text-xs text-neutral-400">{s.reason}</span>
            <span className="flex gap-2">
              <button type="button" className="memory-link-button" onClick={() => onInsert(s.name)}>
                Insert at cursor
              </button>
              <button type="button" className="memory-link-button" onClick={() => setDismissed((d) => new Set(d).add(s.id))}>
                Dismiss
              </button>
            </span>
          </li>
        ))}
      </ul>
    );
  return (
    <section aria-label="Suggested Connections" className="memory-rail-section">
      <h4 className="memory-rail-title">Suggested Connections</h4>
      {(embeddingsUnavailable ?? noEmbeddings) && <p className="text-xs text-amber-300/80">Enable cloud sync for richer suggestions</p>}
      {body}
    </section>
  );
}
