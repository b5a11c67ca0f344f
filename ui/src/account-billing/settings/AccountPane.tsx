import { useState } from "react";
import { Dialog, buttonClass, inputClass } from "../../shell/Dialog";
import { useToast } from "../../shell/toast/Toaster";
import { AuthApiError } from "../authApi";
import { deleteAccount, deletionConfirmed, requestPasswordReset } from "../accountActions";
import { useSessionStore } from "../sessionStore";
import { signOutAsking } from "../../shell/closeGuard/closeGuards";

function Row({ title, text, children }: { title: string; text: string; children: React.ReactNode }) {
  return (
    <div className="flex items-center gap-4 border-t border-neutral-800 py-3">
      <div className="flex-1">
        <p className="font-medium">{title}</p>
        <p className="text-xs text-neutral-500">{text}</p>
      </div>
      {children}
    </div>
  );
}

export function AccountPane() {
  const user = useSessionStore((s) => s.user);
  const { toast } = useToast();
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [deleted, setDeleted] = useState(false);
  const email = user?.email ?? null;

  if (deleted) {
    return (
      <div>
        <p className="font-semibold">Your account has been deleted.</p>
        <p className="text-neutral-400">You can close Quellorn.</p>
      </div>
    );
  }

  const sendReset = async () => {
    if (!email) return;
    try {
      await requestPasswordReset(email);
      toast({ title: "Check your email", description: `We sent a password reset link to ${email}.`, variant: "success" });
    } catch {
      toast({ title: "Could not send reset email", description: "Please try again in a moment.", variant: "error" });
    }
  };

  return (
    <div>
      <p className="mb-3 text-neutral-300" data-testid="account-signed-in-as">
        {email ? `Signed in as ${email}.` : "No active session."}
      </p>
      <Row title="Password" text="Send a reset link to your email to change your password.">
        <button className={buttonClass.secondary} disabled={!email} onClick={() => void sendReset()}>
          Request password reset
        </button>
      </Row>
      <Row title="Sign out" text="Ends this session on the device and returns to the sign-in screen.">
        <button className={buttonClass.secondary} disabled={!email} onClick={() => void signOutAsking()}>
          Sign out
        </button>
      </Row>
      <Row title="Delete account" text="Permanently deletes your account and cancels your subscription. This cannot be undone.">
        <button className={buttonClass.danger} disabled={!email} onClick={() => setDeleteOpen(true)}>
          Delete account
        </button>
      </Row>
      {email && (
        <DeleteAccountDialog
          open={deleteOpen}
          email={email}
          onOpenChange={setDeleteOpen}
          onDeleted={(subscriptionCanceled) => {
            setDeleteOpen(false);
            setDeleted(true);
            useSessionStore.getState().clearSession();
            toast({
              title: "Account deleted",
              description: subscriptionCanceled ? "Your account is gone and your subscription was canceled." : "Your account has been deleted.",
            });
          }}
        />
      )}
    </div>
  );
}

function DeleteAccountDialog({
  open,
  email,
  onOpenChange,
  onDeleted,
}: {
  open: boolean;
  email: string;
  onOpenChange: (open: boolean) => void;
  onDeleted: (subscriptionCanceled: boolean) => void;
}) {
  const [typed, setTyped] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const submit = async () => {
    setBusy(true);
    setError(null);
    try {
      const answer = await deleteAccount(email);
      onDeleted(answer.subscription_canceled);
    } catch (failure) {
      setError(
        failure instanceof AuthApiError && failure.status === 400
          ? "The email didn't match the account."
          : "Could not delete your account. Please try again.",
      );
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      title="Delete your account?"
      description="This permanently deletes your account and cancels any active subscription. This cannot be undone."
    >
      <label htmlFor="delete-confirm" className="text-xs text-neutral-400">
        Type <strong className="text-neutral-200">{email}</strong> to confirm
      </label>
      <input id="delete-confirm" className={`${inputClass} mt-1`} placeholder={email} value={typed} onChange={(e) => setTyped(e.target.value)} />
      {error && (
        <p role="alert" className="mt-2 text-sm text-red-400">
          {error}
        </p>
      )}
      <div className="mt-4 flex justify-end gap-2">
        <button className={buttonClass.secondary} onClick={() => onOpenChange(false)}>
          Cancel
        </button>
        <button className={buttonClass.danger} disabled={busy || !deletionConfirmed(typed, email)} onClick={() => void submit()}>
          Delete my account
        </button>
      </div>
    </Dialog>
  );
}
