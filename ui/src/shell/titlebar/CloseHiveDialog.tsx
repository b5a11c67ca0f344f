import { useEffect, useState } from "react";
import { runningWork } from "../closeGuard/runningWork";
import { StopWorkList } from "../closeGuard/StopWorkDialog";
import { Dialog, buttonClass } from "../Dialog";

export function closeHiveDescription(workers: number): string {
  return workers === 1
    ? "1 worker is still running. It will be terminated."
    : `${workers} workers are still running. They will be terminated.`;
}

/** The dialog's text: the workers first, as counted; the programs found running are listed below it. */
export function closeHiveIntro(workers: number, running: number): string {
  if (workers > 0) return closeHiveDescription(workers);
  return running === 1 ? "A program is still running in its terminals. It will be stopped." : "Programs are still running in its terminals. They will be stopped.";
}

export function CloseHiveDialog({
  hive,
  workers,
  onKeepOpen,
  onCloseAnyway,
}: {
  hive: { id: string; name: string } | null;
  workers: number;
  onKeepOpen: () => void;
  onCloseAnyway: () => void;
}) {
  const [running, setRunning] = useState<string[]>([]);
  const hiveId = hive?.id ?? null;
  useEffect(() => {
    setRunning([]);
    if (hiveId === null) return;
    let current = true;
    void runningWork((t) => t.hiveId === hiveId, "hive").then((items) => {
      if (current) setRunning(items);
    });
    return () => {
      current = false;
    };
  }, [hiveId]);

  return (
    <Dialog
      open={hive !== null}
      onOpenChange={(open) => !open && onKeepOpen()}
      title={hive ? `Close ${hive.name}?` : "Close Hive?"}
      description={closeHiveIntro(workers, running.length)}
      className="w-[24rem]"
    >
      {running.length > 0 && <StopWorkList items={running} />}
      <div className="flex justify-end gap-2">
        <button className={buttonClass.secondary} onClick={onKeepOpen}>
          Keep open
        </button>
        <button className={buttonClass.danger} onClick={onCloseAnyway}>
          Close anyway
        </button>
      </div>
    </Dialog>
  );
}
