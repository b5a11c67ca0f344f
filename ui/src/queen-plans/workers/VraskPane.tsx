// The vrask pane: a card per planner worker of the hive, in tree order, and a worker's
// drill-down with its family, its transcript and a box to message it.
import { useEffect, useState } from "react";
import { cn } from "../../shell/cn";
import { queenApi } from "../queenApi";
import { StatusDot, fieldClass, smallButton } from "../planUi";
import { useWorkerStore, type WorkerRecord } from "../stores/workerStore";
import { ageText, childrenText, cutAction, recentMessages, treeOrder, WORKER_STATUS } from "./workerView";

const EMPTY = "No Workers in the vrask yet. They appear here as the Vidov dispatches them.";

function useWorkers(hiveId: string): WorkerRecord[] {
  const workers = useWorkerStore((s) => s.byHive[hiveId]?.workers);
  return workers ? Object.values(workers) : [];
}

function useNow(periodMs: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), periodMs);
    return () => clearInterval(timer);
  }, [periodMs]);
  return now;
}

function WorkerMiniCard({ worker, onOpen }: { worker: WorkerRecord; onOpen(): void }) {
  const [hover, setHover] = useState(false);
  const status = WORKER_STATUS[worker.status];
  const now = useNow(15_000);
  const recent = hover ? recentMessages(worker.messages, now) : [];
  return (
    <div
      role="button"
      tabIndex={0}
      aria-label={`Worker ${worker.cli} — ${status.label}`}
      className="rounded-md border border-neutral-800 bg-neutral-900 px-2 py-1.5 text-xs hover:border-neutral-600 focus-visible:outline focus-visible:outline-amber-400"
      style={{ marginLeft: worker.depth * 12 }}
      onMouseEnter={() => setHover(true)}
      onMouseLeave={() => setHover(false)}
      onClick={onOpen}
      onKeyDown={(e) => {
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          onOpen();
        }
      }}
    >
      <div className="flex items-center gap-1.5">
        <span className="font-semibold text-neutral-100">{worker.cli}</span>
        <span className="text-neutral-500">· {worker.model}</span>
        <span className="ml-auto flex items-center gap-1">
          <StatusDot tone={status.tone} pulse={status.pulse} />
          <span className="text-neutral-300">{status.label}</span>
        </span>
      </div>
      <div className="mt-0.5 flex items-center gap-1.5 text-neutral-400">
        <span className="tabular-nums text-amber-200">{worker.honey.toFixed(2)}</span>
        <span>· {worker.taskId}</span>
        <span className="truncate" title={worker.lastAction}>
          {cutAction(worker.lastAction)}
        </span>
      </div>
      {hover && (
        <ul className="mt-1 border-t border-neutral-800 pt-1 text-[11px] text-neutral-400">
          {recent.length === 0 ? (
            <li>No recent messages</li>
          ) : (
            recent.map((m) => (
              <li key={m.id} className="flex gap-2">
                <span className="text-neutral-500">{ageText(now - m.createdAtMs)}</span>
                <span className="truncate">{m.text}</span>
              </li>
            ))
          )}
        </ul>
      )}
    </div>
  );
}

function MessageBox({ hiveId, workerId, onBack }: { hiveId: string; workerId: string; onBack(): void }) {
  const [text, setText] = useState("");
  const [sending, setSending] = useState(false);
  const send = async () => {
    setSending(true);
    try {
      await queenApi.postToMailbox({ hive_id: hiveId, to_worker_id: workerId, from_worker_id: workerId, content: text.trim() });
      setText("");
    } catch {
      // The text stays in the box to be sent again.
    } finally {
      setSending(false);
    }
  };
  return (
    <div className="flex gap-2 border-t border-neutral-800 p-2">
      <textarea
        aria-label="Send a message to this Worker…"
        placeholder="Send a message to this Worker…"
        rows={2}
        className={`${fieldClass} resize-none text-xs`}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.preventDefault();
            onBack();
          }
        }}
      />
      <button type="button" className={cn(smallButton.primary, "self-end")} disabled={text.trim() === "" || sending} onClick={() => void send()}>
        Send
      </button>
    </div>
  );
}

function WorkerDrillDown({ hiveId, workerId, onOpen, onBack }: { hiveId: string; workerId: string; onOpen(id: string): void; onBack(): void }) {
  const workers = useWorkers(hiveId);
  const worker = workers.find((w) => w.workerId === workerId);
  const back = (
    <button type="button" className={smallButton.secondary} onClick={onBack}>
      Back
    </button>
  );
  if (!worker) {
    return (
      <div className="flex flex-col gap-2 p-3 text-sm">
        <div>{back}</div>
        <p className="text-neutral-400">Worker is no longer in the vrask.</p>
      </div>
    );
  }
  const parent = worker.parentWorkerId !== null ? workers.find((w) => w.workerId === worker.parentWorkerId) : undefined;
  const children = workers.filter((w) => w.parentWorkerId === worker.workerId);
  const family = [
    ...(parent ? [{ worker: parent, level: 0, current: false }] : []),
    { worker, level: parent ? 1 : 0, current: true },
    ...children.map((child) => ({ worker: child, level: parent ? 2 : 1, current: false })),
  ];
  return (
    <div className="flex h-full flex-col" aria-label={`Worker ${worker.cli} details`}>
      <div className="flex flex-col gap-1 border-b border-neutral-800 p-2 text-xs">
        <div className="flex items-center gap-2">
          {back}
          <span className="font-semibold text-neutral-100">
            {worker.cli} · {worker.model}
          </span>
        </div>
        <span className="text-neutral-400">
          {parent ? `↳ child of ${parent.cli}` : "top-level"} · {childrenText(children.length)} · task {worker.taskId}
        </span>
      </div>
      <ul role="tree" aria-label="Worker tree" className="border-b border-neutral-800 p-2 text-xs">
        {family.map(({ worker: member, level, current }) => (
          <li key={member.workerId} role="treeitem" aria-current={current ? "true" : undefined} style={{ paddingLeft: level * 12 }}>
            <button type="button" className={cn("hover:underline", current ? "font-semibold text-amber-200" : "text-neutral-300")} onClick={() => onOpen(member.workerId)}>
              {member.cli} · {member.taskId}
            </button>
          </li>
        ))}
      </ul>
      <div aria-label="Transcript" className="min-h-0 flex-1 overflow-auto p-2 font-mono text-[11px]">
        {worker.transcript.length === 0 ? (
          <p className="text-neutral-500">No output yet.</p>
        ) : (
          worker.transcript.map((entry, i) => (
            <div key={i} className={cn("whitespace-pre-wrap", entry.stream === "stderr" ? "text-red-300" : "text-neutral-300")}>
              <span className="mr-1 text-neutral-600">{entry.stream}</span>
              {entry.text}
            </div>
          ))
        )}
      </div>
      <MessageBox hiveId={hiveId} workerId={worker.workerId} onBack={onBack} />
    </div>
  );
}

export function VraskPane({ hiveId }: { hiveId: string }) {
  const workers = useWorkers(hiveId);
  const [openId, setOpenId] = useState<string | null>(null);
  if (openId !== null) return <WorkerDrillDown hiveId={hiveId} workerId={openId} onOpen={setOpenId} onBack={() => setOpenId(null)} />;
  if (workers.length === 0) return <p className="p-4 text-sm text-neutral-500">{EMPTY}</p>;
  return (
    <section aria-label="Vrask" className="flex flex-col gap-1.5 p-2">
      {treeOrder(workers).map((worker) => (
        <WorkerMiniCard key={worker.workerId} worker={worker} onOpen={() => setOpenId(worker.workerId)} />
      ))}
    </section>
  );
}
