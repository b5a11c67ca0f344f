// Naming the current layout to keep it as a preset for later wizards.
import { useEffect, useState } from "react";
import { Dialog, buttonClass, inputClass } from "../../shell/Dialog";
import { PRESET_NAME_MAX } from "./layoutLists";

export function canSavePresetName(name: string): boolean {
  const length = [...name.trim()].length;
  return length >= 1 && length <= PRESET_NAME_MAX;
}

export function SavePresetDialog({ open, onClose, onSave }: { open: boolean; onClose: () => void; onSave: (name: string) => Promise<void> }) {
  const [name, setName] = useState("");
  const [saving, setSaving] = useState(false);
  useEffect(() => {
    if (open) setName("");
  }, [open]);
  const enabled = canSavePresetName(name) && !saving;
  const save = async () => {
    if (!enabled) return;
    setSaving(true);
    try {
      await onSave(name);
    } finally {
      setSaving(false);
    }
    onClose();
  };
  return (
    <Dialog open={open} onOpenChange={(o) => !o && onClose()} title="Save layout as preset">
      <form className="flex flex-col gap-3" onSubmit={(e) => {
        e.preventDefault();
        void save();
      }}>
        <label className="flex flex-col gap-1">
          Name
          <input autoFocus className={inputClass} maxLength={PRESET_NAME_MAX} placeholder="e.g. 3×2 + spare" value={name}
            data-testid="save-preset-name-input" onChange={(e) => setName(e.target.value)} />
        </label>
        <div className="flex justify-end gap-2">
          <button type="button" className={buttonClass.secondary} onClick={onClose}>Cancel</button>
          <button type="submit" className={buttonClass.primary} disabled={!enabled} data-testid="save-preset-confirm">Save</button>
        </div>
      </form>
    </Dialog>
  );
}
