// The panel's two questions: discarding changes, and the identity git commits with.
import { useState } from "react";
import { buttonClass, Dialog, inputClass } from "../../shell/Dialog";
import { errorLine } from "./commitFlow";

export function DiscardDialog({
  paths,
  onCancel,
  onDiscard,
}: {
  paths: string[] | null;
  onCancel(): void;
  onDiscard(paths: string[]): Promise<void>;
}) {
  const [busy, setBusy] = useState(false);
  const title = paths && paths.length === 1 ? `Discard changes to ${paths[0]}?` : `Discard changes to ${paths?.length ?? 0} files?`;
  return (
    <Dialog
      open={paths !== null}
      onOpenChange={(open) => !open && !busy && onCancel()}
      title={title}
      description="This cannot be undone. Files are not moved to the system trash."
    >
      <div className="flex justify-end gap-2">
        <button type="button" className={buttonClass.secondary} disabled={busy} onClick={onCancel}>
          Cancel
        </button>
        <button
          type="button"
          className={buttonClass.danger}
          disabled={busy}
          aria-busy={busy}
          onClick={async () => {
            if (!paths) return;
            setBusy(true);
            try {
              await onDiscard(paths);
            } finally {
              setBusy(false);
            }
          }}
        >
          Discard
        </button>
      </div>
    </Dialog>
  );
}

export function SignatureDialog({
  open,
  onCancel,
  onSave,
}: {
  open: boolean;
  onCancel(): void;
  /** Stores the identity and commits again; rejects with the failure to show. */
  onSave(name: string, email: string): Promise<void>;
}) {
  const [name, setName] = useState("");
  const [email, setEmail] = useState("");
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const ready = name.trim() !== "" && email.includes("@") && !busy;
  const close = () => {
    setFailure(null);
    onCancel();
  };
  return (
    <Dialog
      open={open}
      onOpenChange={(next) => !next && !busy && close()}
      title="Set git identity"
      description="This repository has no user.name / user.email configured. Set them now to commit."
    >
      <form
        className="flex flex-col gap-3"
        onSubmit={async (e) => {
          e.preventDefault();
          if (!ready) return;
          setBusy(true);
          setFailure(null);
          try {
            await onSave(name.trim(), email.trim());
            setName("");
            setEmail("");
          } catch (error) {
            setFailure(errorLine(error));
          } finally {
            setBusy(false);
          }
        }}
      >
        <label className="flex flex-col gap-1 text-xs text-neutral-400">
          Name
          <input required className={inputClass} value={name} onChange={(e) => setName(e.target.value)} autoComplete="name" />
        </label>
        <label className="flex flex-col gap-1 text-xs text-neutral-400">
          Email
          <input required type="email" className={inputClass} value={email} onChange={(e) => setEmail(e.target.value)} autoComplete="email" />
        </label>
        {failure !== null && (
          <p role="alert" className="text-xs text-red-300">
            {failure}
          </p>
        )}
        <div className="flex justify-end gap-2">
          <button type="button" className={buttonClass.secondary} disabled={busy} onClick={close}>
            Cancel
          </button>
          <button type="submit" className={buttonClass.primary} disabled={!ready}>
            Save and commit
          </button>
        </div>
      </form>
    </Dialog>
  );
}
