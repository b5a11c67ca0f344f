// What the main screen starts when it mounts and stops when it unmounts (sign-out):
// the hive load, the backend and window events it reacts to, and the toast sink.
import { useEffect } from "react";
import { isDesktop, listen, type Unlisten } from "../contracts/bridge";
import { registerHive } from "../account-billing/billingApi";
import { appBus } from "./appBus";
import { useOpenHivesStore } from "./hives/openHivesStore";
import { registerToastSink } from "./toast/toastSink";
import type { ToastApi } from "./toast/Toaster";

/** "editor:open-at" → bus "editor.openFile"; an empty path emits nothing. */
export function forwardOpenAt(payload: unknown): void {
  const p = payload as { file_path?: unknown; line?: unknown; column?: unknown } | null;
  if (!p || typeof p.file_path !== "string" || p.file_path === "") return;
  appBus.emit("editor.openFile", {
    filePath: p.file_path,
    cursor: { line: Number(p.line), column: Number(p.column) },
  });
}

/** A launched hive: bring it in, then tell the service about it. */
export async function onHiveLaunched(hiveId: string): Promise<void> {
  if (hiveId === "") return;
  const hive = await useOpenHivesStore.getState().resume(hiveId);
  if (!hive) return;
  try {
    await registerHive(hive);
  } catch {
    // the service learns about the hive at its next launch
  }
}

export function useMainScreenEffects(toast: ToastApi["toast"]): void {
  useEffect(() => {
    void useOpenHivesStore.getState().loadAll();
  }, []);

  useEffect(() => {
    const cleanups: (() => void)[] = [];

    cleanups.push(appBus.on("hive.launched", ({ hiveId }) => void onHiveLaunched(hiveId)));

    // A worker whose terminal failed keeps its slot: the pane shows the failure and
    // lets the user remove the worker, so nothing disappears without a word.

    if (isDesktop()) {
      // Released as soon as it exists when the screen is gone before the subscription is.
      let alive = true;
      let unlisten: Unlisten | null = null;
      listen("editor:open-at", (event) => forwardOpenAt(event.payload))
        .then((stop) => {
          if (alive) unlisten = stop;
          else void stop().catch(() => {});
        })
        .catch(() => {});
      cleanups.push(() => {
        alive = false;
        void unlisten?.().catch(() => {});
      });
    }

    cleanups.push(
      appBus.on("task.linked-deleted", ({ hiveIds }) => {
        const current = useOpenHivesStore.getState().currentHiveId;
        if (current !== null && hiveIds.includes(current)) {
          toast({ title: "Linked task was deleted", description: "The Hive is no longer focused on any task.", variant: "warning" });
        }
      }),
    );

    cleanups.push(registerToastSink((t) => toast(t)));

    return () => {
      for (const cleanup of cleanups.reverse()) cleanup();
    };
  }, [toast]);
}
