// The cost of a hive's last runs as a small line chart, one point per run.
import type { CostHistoryItem } from "../../contracts/planner";
import { CHART, chartPoints } from "./costView";

const OUTCOME_COLOURS: Record<CostHistoryItem["status"], string> = { done: "#34d399", escalated: "#f87171", cancelled: "#a3a3a3" };

export default function CostChart({ items }: { items: readonly CostHistoryItem[] }) {
  if (items.length === 0) return <p className="text-xs text-neutral-500">No completed vrasks yet.</p>;
  const points = chartPoints(items);
  const line = points.map((p, i) => `${i === 0 ? "M" : "L"}${p.x},${p.y}`).join(" ");
  const bottom = CHART.height - CHART.inset;
  const area = `${line} L${points[points.length - 1]!.x},${bottom} L${points[0]!.x},${bottom} Z`;
  return (
    <svg role="img" aria-label={`Cost trend across the last ${items.length} vrasks`} viewBox={`0 0 ${CHART.width} ${CHART.height}`} className="h-16 w-full">
      <path d={area} fill="rgba(251,191,36,0.15)" />
      <path d={line} fill="none" stroke="#fbbf24" strokeWidth={2} />
      {points.map((p) => (
        <circle key={p.item.plan_id} cx={p.x} cy={p.y} r={2.5} fill={OUTCOME_COLOURS[p.item.status]} data-status={p.item.status}>
          <title>{`${p.item.status} · ${p.item.total_honey.toFixed(2)}`}</title>
        </circle>
      ))}
    </svg>
  );
}
