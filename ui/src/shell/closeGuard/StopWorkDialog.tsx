// Asks before running work stops: the title says what the user asked for, the list
// says what will stop.
import { Dialog, buttonClass } from "../Dialog";
import { useStopWorkStore } from "./stopWorkStore";

export function StopWorkList({ items }: { items: string[] }) {
  return (
    <ul className="mb-4 max-h-48 list-disc space-y-1 overflow-y-auto pl-5 font-mono text-xs text-neutral-300" data-testid="stop-work-list">
      {items.map((item, i) => (
        <li key={i}>{item}</li>
      ))}
    </ul>
  );
}

export function StopWorkDialog() {
  const question = useStopWorkStore((s) => s.question);
  const respond = useStopWorkStore((s) => s.respond);
  return (
    <Dialog
      open={question !== null}
      onOpenChange={(open) => !open && respond(false)}
      title={question?.title ?? ""}
      description={question?.intro ?? ""}
      className="w-[28rem]"
    >
      {question && (
        <>
          <StopWorkList items={question.items} />
          <div className="flex justify-end gap-2">
            <button className={buttonClass.secondary} onClick={() => respond(false)}>
              {question.keepLabel}
            </button>
            <button className={buttonClass.danger} onClick={() => respond(true)}>
              {question.confirmLabel}
            </button>
          </div>
        </>
      )}
    </Dialog>
  );
}
