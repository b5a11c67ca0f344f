// The selected task's detail, over the plan view: what it is, who works on it and what
// its worker printed.
import { useEffect } from "react";
import { X } from "lucide-react";
import { useAssignmentStore } from "../stores/assignmentStore";
import { useThoughtLog } from "../stores/thoughtLog";
import type { RuntimeTask } from "../stores/planStore";
import { CAPABILITY_LABELS } from "./planGraph";
import { useSelectedTaskStore } from "./selectedTaskStore";

export function TaskDetail({ hiveId, task }: { hiveId: string; task: RuntimeTask }) {
  const clear = useSelectedTaskStore((s) => s.clear);
  const assignment = useAssignmentStore((s) => s.byHive[hiveId]?.assignments[task.id]);
  const entries = useThoughtLog((s) => s.byHive[hiveId]?.entries);
  const output = (entries ?? [])
    .filter((e) => e.kind === "output" && e.task_id === task.id)
    .map((e) => e.text)
    .join("");

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") clear();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [clear]);

  return (
    <div className="absolute inset-0 z-20 flex justify-end">
      <div aria-hidden className="flex-1 bg-black/30" data-testid="task-detail-backdrop" onClick={clear} />
      <aside aria-label="Task detail" className="flex h-full w-80 max-w-[85%] flex-col gap-3 overflow-auto border-l border-neutral-800 bg-neutral-900 p-4 text-sm">
        <div className="flex items-center gap-2">
          <span className="font-mono text-xs text-neutral-400">{task.id}</span>
          <span className="rounded bg-neutral-800 px-1 text-[10px] font-semibold text-neutral-300">
            {CAPABILITY_LABELS[task.required_capability] ?? task.required_capability}
          </span>
          <button type="button" aria-label="Close task detail" className="ml-auto rounded p-1 text-neutral-500 hover:bg-neutral-800 hover:text-neutral-200" onClick={clear}>
            <X className="h-3.5 w-3.5" />
          </button>
        </div>
        <h3 className="font-semibold text-neutral-100">{task.title}</h3>
        <section>
          <h4 className="text-xs font-semibold uppercase text-neutral-500">Description</h4>
          <p className="whitespace-pre-wrap text-neutral-300">{task.description}</p>
        </section>
        <section>
          <h4 className="text-xs font-semibold uppercase text-neutral-500">Acceptance criteria</h4>
          <ul className="list-disc pl-5 text-neutral-300">
            {task.acceptance_criteria.map((criterion, i) => (
              <li key={i}>{criterion}</li>
            ))}
          </ul>
        </section>
        {task.drones_required.length > 0 && (
          <section>
            <h4 className="text-xs font-semibold uppercase text-neutral-500">Drones required</h4>
            <p className="text-neutral-300">{task.drones_required.join(", ")}</p>
          </section>
        )}
        <section>
          <h4 className="text-xs font-semibold uppercase text-neutral-500">Worker</h4>
          <p className="text-neutral-300">{assignment ? `${assignment.cli} · ${assignment.model} (${assignment.status})` : "No worker assigned yet."}</p>
        </section>
        <section className="min-h-0">
          <h4 className="text-xs font-semibold uppercase text-neutral-500">Worker output</h4>
          <pre className="max-h-72 overflow-auto whitespace-pre-wrap rounded bg-neutral-950 p-2 text-[11px] text-neutral-300">
            {output !== "" ? output : "No output yet — this task has not run."}
          </pre>
        </section>
      </aside>
    </div>
  );
}
