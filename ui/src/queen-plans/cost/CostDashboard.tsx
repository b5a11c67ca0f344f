// The cost dashboard of a hive: spend, burn rate, budget, the spend by worker and the
// cost trend of its past runs.
import { lazy, Suspense, useEffect, useRef, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import type { CostHistoryItem } from "../../contracts/planner";
import { cn } from "../../shell/cn";
import { queenApi } from "../queenApi";
import { smallButton, StatusDot } from "../planUi";
import { useWorkerStore } from "../stores/workerStore";
import { WORKER_STATUS } from "../workers/workerView";
import { BudgetDialog } from "./BudgetDialog";
import { useCostDashboardStore } from "./costStore";
import { budgetBar, etaText } from "./costView";

const CostChart = lazy(() => import("./CostChart"));

const BAR_TONES = { ok: "bg-emerald-500", warn: "bg-amber-400", over: "bg-red-500" } as const;

function Figure({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex flex-col rounded-md border border-neutral-800 bg-neutral-900 px-2 py-1.5">
      <span className="text-[10px] uppercase text-neutral-500">{label}</span>
      <span className="text-sm tabular-nums text-neutral-100" aria-label={label}>
        {value}
      </span>
    </div>
  );
}

export function CostDashboard({ hiveId }: { hiveId: string }) {
  const { tick, burn } = useCostDashboardStore(useShallow((s) => ({ tick: s.tick, burn: s.burnEwma.value })));
  const workers = useWorkerStore((s) => s.byHive[hiveId]?.workers ?? null);
  const [history, setHistory] = useState<CostHistoryItem[] | null>(null);
  const [savedBudget, setSavedBudget] = useState<{ value: number | null } | null>(null);
  const [dialogOpen, setDialogOpen] = useState(false);
  const alerted = useRef<Set<string>>(new Set());

  useEffect(() => {
    useCostDashboardStore.getState().setHive(hiveId);
    const abort = new AbortController();
    queenApi.costHistory(hiveId, 30, abort.signal).then(setHistory, () => {});
    return () => {
      abort.abort();
      useCostDashboardStore.getState().reset();
    };
  }, [hiveId]);

  if (tick?.budget_exceeded) alerted.current.add(tick.plan_id);
  const exceededPlan = tick && alerted.current.has(tick.plan_id) ? tick : null;
  const spent = tick?.total_honey ?? 0;
  const budget = savedBudget !== null ? savedBudget.value : (tick?.budget_honey ?? null);
  const bar = budgetBar(spent, budget, tick?.budget_exceeded ?? false);
  const byWorker = tick?.by_worker ?? [];
  const largest = Math.max(0.01, ...byWorker.map((w) => w.honey));

  return (
    <section aria-label="Cost dashboard" className="flex flex-col gap-3 p-3 text-sm">
      <h2 className="font-semibold text-neutral-100">Vrask cost</h2>
      {exceededPlan && (
        <p role="alert" className="rounded border border-red-700/60 bg-red-950/50 px-2 py-1 text-xs text-red-200">
          {` Budget exceeded: ${exceededPlan.total_honey.toFixed(2)} Zidoz spent.`}
        </p>
      )}
      <div className="grid grid-cols-2 gap-2">
        <Figure label="Spent" value={spent.toFixed(2)} />
        <Figure label="Burn rate" value={`${burn.toFixed(2)}/min`} />
        <Figure label="Budget" value={budget === null ? "—" : budget.toFixed(2)} />
        <Figure label="ETA remaining" value={etaText(tick?.eta_seconds)} />
      </div>
      {bar && (
        <div className="h-2 w-full overflow-hidden rounded bg-neutral-800" role="meter" aria-label="Budget used" aria-valuenow={Math.round(bar.percent)} aria-valuemin={0} aria-valuemax={100} data-tone={bar.tone}>
          <div className={cn("h-full", BAR_TONES[bar.tone])} style={{ width: `${bar.percent}%` }} />
        </div>
      )}
      <div>
        <button type="button" className={smallButton.secondary} onClick={() => setDialogOpen(true)}>
          Budget threshold
        </button>
      </div>
      <div>
        <h3 className="mb-1 text-xs font-semibold text-neutral-300">By worker</h3>
        {byWorker.length === 0 ? (
          <p className="text-xs text-neutral-500">No active workers.</p>
        ) : (
          <ul className="flex flex-col gap-1">
            {byWorker.map((entry) => {
              const worker = workers?.[entry.worker_id];
              const status = worker ? WORKER_STATUS[worker.status] : null;
              return (
                <li key={entry.worker_id} className="flex items-center gap-2 text-xs">
                  <StatusDot tone={status?.tone ?? "neutral"} />
                  <span className="w-32 truncate text-neutral-300">{worker ? `${worker.cli} · ${worker.taskId}` : entry.worker_id.slice(0, 8)}</span>
                  <span className="h-1.5 flex-1 rounded bg-neutral-800">
                    <span className="block h-full rounded bg-amber-400" style={{ width: `${(entry.honey / largest) * 100}%` }} />
                  </span>
                  <span className="tabular-nums text-neutral-200">{entry.honey.toFixed(2)}</span>
                </li>
              );
            })}
          </ul>
        )}
      </div>
      <div>
        <h3 className="mb-1 text-xs font-semibold text-neutral-300">Last 30 vrasks (cost trend)</h3>
        <Suspense fallback={<p className="text-xs text-neutral-500">Loading chart…</p>}>
          <CostChart items={history ?? []} />
        </Suspense>
      </div>
      {dialogOpen && (
        <BudgetDialog hiveId={hiveId} budget={budget} open={dialogOpen} onClose={() => setDialogOpen(false)} onSaved={(value) => setSavedBudget({ value })} />
      )}
    </section>
  );
}
