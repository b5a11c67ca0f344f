// "Vrask budget": the Zidoz ceiling of a hive, set or cleared.
import { useState } from "react";
import { buttonClass, Dialog, inputClass } from "../../shell/Dialog";
import { queenApi } from "../queenApi";
import { parseBudget } from "./costView";

export const SAVE_FAILED = "Could not save the budget. Try again.";

export function BudgetDialog({ hiveId, budget, open, onClose, onSaved }: { hiveId: string; budget: number | null; open: boolean; onClose(): void; onSaved(budget: number | null): void }) {
  const [text, setText] = useState(budget === null ? "" : budget.toFixed(2));
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  const save = async () => {
    const parsed = parseBudget(text);
    if (!parsed.ok) {
      setError(parsed.error);
      return;
    }
    setSaving(true);
    setError(null);
    try {
      await queenApi.setBudget(hiveId, parsed.value);
      onSaved(parsed.value);
      onClose();
    } catch {
      setError(SAVE_FAILED);
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => !next && onClose()}
      title="Vrask budget"
      description="Set a Zidoz ceiling for this Hive. You will be alerted once when a vrask exceeds it. Exceeding the budget does not stop execution."
    >
      <label className="flex flex-col gap-1 text-xs text-neutral-300">
        Budget (Zidoz) — leave blank to clear
        <input type="number" min={0} step={0.01} placeholder="e.g. 1.00" className={inputClass} value={text} onChange={(e) => setText(e.target.value)} />
      </label>
      {error && (
        <p role="alert" className="mt-2 text-xs text-red-300">
          {error}
        </p>
      )}
      <div className="mt-4 flex justify-end gap-2">
        <button type="button" className={buttonClass.secondary} onClick={onClose}>
          Cancel
        </button>
        <button type="button" className={buttonClass.primary} disabled={saving} onClick={() => void save()}>
          Save
        </button>
      </div>
    </Dialog>
  );
}
