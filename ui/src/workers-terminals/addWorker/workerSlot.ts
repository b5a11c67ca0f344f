// What the add-worker dialog hands over; `worker_spawn` answers a slot of the contracts' shape.
import type { WorkerSpawnConfig as WorkerSpawnConfigRecord } from "../../contracts/workers";

/** The settings of one new worker; the dialog always sets all four, null where the user left a field empty. */
export type WorkerSpawnConfig = Required<WorkerSpawnConfigRecord>;
