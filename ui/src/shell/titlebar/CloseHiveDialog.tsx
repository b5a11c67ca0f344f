import { Dialog, buttonClass } from "../Dialog";

export function closeHiveDescription(workers: number): string {
  return workers === 1
    ? "1 worker is still running. It will be terminated."
    : `${workers} workers are still running. They will be terminated.`;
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
  return (
    <Dialog
      open={hive !== null}
      onOpenChange={(open) => !open && onKeepOpen()}
      title={hive ? `Close ${hive.name}?` : "Close Hive?"}
      description={closeHiveDescription(workers)}
      className="w-[24rem]"
    >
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
