// Asked before a tab with unsaved edits closes: save them, drop them, or keep the tab.
import { buttonClass, Dialog } from "../shell/Dialog";

export function SaveChangesDialog({
  name,
  conflict,
  error = null,
  busy,
  onCancel,
  onDiscard,
  onSave,
}: {
  /** The file's last name; null asks without naming a file. */
  name: string | null;
  /** The file changed on disk since it was opened: saving overwrites that change. */
  conflict: boolean;
  /** Why the last save did not happen, shown above the buttons. */
  error?: string | null;
  busy: boolean;
  onCancel: () => void;
  onDiscard: () => void;
  onSave: () => void;
}) {
  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onCancel()}
      title={name === null ? "Save changes?" : `Save changes to ${name}?`}
      description={
        conflict
          ? `${name ?? "The file"} changed on disk since you opened it. Saving overwrites that change with your version.`
          : "This file has unsaved edits. Your changes will be lost if you don't save them."
      }
    >
      {error !== null && (
        <p role="alert" className="mb-3 text-red-400">
          Could not save: {error}
        </p>
      )}
      <div className="flex justify-end gap-2">
        <button type="button" className={buttonClass.secondary} onClick={onCancel} disabled={busy}>
          Cancel
        </button>
        <button type="button" className={buttonClass.danger} onClick={onDiscard} disabled={busy}>
          Don’t save
        </button>
        <button type="button" className={buttonClass.primary} onClick={onSave} disabled={busy} autoFocus>
          {conflict ? "Overwrite" : "Save"}
        </button>
      </div>
    </Dialog>
  );
}
