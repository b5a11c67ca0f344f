// Saving a grid's layout 500 ms after its last change. A hive closed inside that
// window still has its last layout saved: closing flushes the pending save first.

export const SAVE_DELAY_MS = 500;

export interface DebouncedSave {
  schedule(text: () => string): void;
  /** Saves now when a save is pending. */
  flush(): void;
  cancel(): void;
}

export function createDebouncedSave(save: (text: string) => void, delayMs = SAVE_DELAY_MS): DebouncedSave {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let pending: (() => string) | undefined;
  const cancel = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    pending = undefined;
  };
  const flush = () => {
    const serialize = pending;
    cancel();
    if (!serialize) return;
    let text: string;
    try {
      text = serialize();
    } catch (error) {
      console.error("[dockview] failed to serialize layout", error);
      return;
    }
    save(text);
  };
  return {
    schedule(serialize) {
      if (timer !== undefined) clearTimeout(timer);
      pending = serialize;
      timer = setTimeout(flush, delayMs);
    },
    flush,
    cancel,
  };
}

// Pending saves by hive id, so that closing a hive can flush its grid's save before
// the hive is archived (an archived hive no longer takes layout updates).
const pendingByHive = new Map<string, DebouncedSave>();

export function trackLayoutSave(hiveId: string, saver: DebouncedSave): () => void {
  pendingByHive.set(hiveId, saver);
  return () => {
    if (pendingByHive.get(hiveId) === saver) pendingByHive.delete(hiveId);
  };
}

export function flushPendingLayout(hiveId: string): void {
  pendingByHive.get(hiveId)?.flush();
}
