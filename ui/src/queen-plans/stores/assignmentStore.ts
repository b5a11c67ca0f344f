// The last worker assignment the planner sent for each task, per hive.
import type { WorkerAssignment } from "../../contracts/planner";
import { createPerHiveStore } from "./perHive";

export const useAssignmentStore = createPerHiveStore(
  (): { assignments: Record<string, WorkerAssignment> } => ({ assignments: {} }),
  ({ change }) => ({
    setAssignment(hiveId: string, assignment: WorkerAssignment) {
      change(hiveId, (s) => {
        s.assignments[assignment.task_id] = assignment;
      });
    },
  }),
);
