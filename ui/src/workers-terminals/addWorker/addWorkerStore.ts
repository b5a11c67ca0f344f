// The add-worker dialog's open request: whoever asks gets a promise of what the user
// spawned, or null when the dialog was cancelled or replaced by a newer request.
import { create } from "zustand";
import type { WorkerSpawnConfig } from "./workerSlot";

type Resolver = (config: WorkerSpawnConfig | null) => void;

interface AddWorkerDialogState {
  open: boolean;
  initialCliId: string | null;
  resolver: Resolver | null;
  spawn(config: WorkerSpawnConfig): void;
  cancel(): void;
}

function settle(config: WorkerSpawnConfig | null): Partial<AddWorkerDialogState> {
  useAddWorkerDialogStore.getState().resolver?.(config);
  return { open: false, resolver: null };
}

export const useAddWorkerDialogStore = create<AddWorkerDialogState>()((set) => ({
  open: false,
  initialCliId: null,
  resolver: null,
  spawn: (config) => set(settle(config)),
  cancel: () => set(settle(null)),
}));

export function requestAddWorker(options: { initial?: { cli_id: string } } = {}): Promise<WorkerSpawnConfig | null> {
  // An earlier request still waiting is answered first, so its caller is never left hanging.
  useAddWorkerDialogStore.getState().resolver?.(null);
  return new Promise((resolve) => {
    useAddWorkerDialogStore.setState({ open: true, initialCliId: options.initial?.cli_id ?? null, resolver: resolve });
  });
}
