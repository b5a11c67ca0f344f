// The planner's screens where the frame and the pane grid show them: the right sidebar's
// "Plan", "Vrask" and "Drones" panels for the current hive, and the pane kinds.
import { useSelectedTaskStore } from "./plan/selectedTaskStore";
import { PlanView } from "./plan/PlanView";
import { ReviewPane } from "./review/ReviewPane";
import { usePlanStore } from "./stores/planStore";
import { useReviewStore } from "./stores/reviewStore";
import { VraskPane } from "./workers/VraskPane";

export function PlanPanel({ hiveId }: { hiveId: string }) {
  return <PlanView hiveId={hiveId} />;
}

export function VraskPanel({ hiveId }: { hiveId: string }) {
  return <VraskPane hiveId={hiveId} />;
}

/**
 * The drone review of the task the user looks at: the one selected in the plan view, else
 * the hive's current task when the drones have reviewed a task of that id, else the task
 * of the hive's plan reviewed last.
 */
export function DronesPanel({ hive }: { hive: { id: string; currentTaskId: string | null } }) {
  const planId = usePlanStore((s) => s.byHive[hive.id]?.currentPlanId ?? null);
  const planTasks = usePlanStore((s) => s.byHive[hive.id]?.taskById);
  const selected = useSelectedTaskStore((s) => s.selectedTaskId);
  const reviewedTasks = useReviewStore((s) => s.reviewsByTask);
  const lastReviewed = Object.keys(reviewedTasks).filter((id) => planTasks?.[id] !== undefined).at(-1) ?? null;
  const current = hive.currentTaskId !== null && reviewedTasks[hive.currentTaskId] ? hive.currentTaskId : null;
  const taskId = selected !== null && planTasks?.[selected] ? selected : (current ?? lastReviewed);
  if (taskId === null) return <p className="p-4 text-sm text-neutral-500">No task under review for this Hive yet. Drone reviews appear here after a task runs.</p>;
  return <ReviewPane taskId={taskId} hiveId={hive.id} planId={planId} />;
}
