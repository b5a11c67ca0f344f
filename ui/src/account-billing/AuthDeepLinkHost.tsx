// Mounted beside whichever screen the gate shows, for the page's whole life: hands
// every "quellorn://" link to the sign-in hand-off and the password-reset dialog.
import { useEffect, useState } from "react";
import { useToast } from "../shell/toast/Toaster";
import { Dialog, buttonClass, inputClass } from "../shell/Dialog";
import { AuthApiError } from "./authApi";
import { resetPassword } from "./accountActions";
import { attachDeepLinkHandler } from "./deepLinks";
import { useResetPasswordStore } from "./resetPasswordStore";
import { handleDeepLink } from "./signIn";

export function AuthDeepLinkHost() {
  const { toast } = useToast();

  useEffect(() => {
    // One link after the other, in the order they arrived.
    let chain = Promise.resolve();
    return attachDeepLinkHandler((url) => {
      chain = chain.then(async () => {
        const outcome = await handleDeepLink(url);
        if (outcome.kind === "error") toast({ title: "Sign-in failed", description: outcome.error, variant: "error" });
        else if (outcome.kind === "cookie-signed-in") toast({ title: "Signed in", description: "Welcome back.", variant: "success" });
      });
    });
  }, [toast]);

  return <ResetPasswordDialog />;
}

export function ResetPasswordDialog() {
  const { open, token, close } = useResetPasswordStore();
  const { toast } = useToast();
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState(false);

  const reset = () => {
    setPassword("");
    setConfirm("");
    setError(null);
    setDone(false);
    setBusy(false);
    close();
  };

  const tooShort = password !== "" && password.length < 8;
  const mismatch = confirm !== "" && confirm !== password;
  const canSubmit = !busy && token !== null && password.length >= 8 && confirm === password;

  const submit = async () => {
    if (!canSubmit || token === null) return;
    setBusy(true);
    setError(null);
    try {
      await resetPassword(password, token);
      setDone(true);
      toast({ title: "Password updated", description: "You can now sign in with your new password.", variant: "success" });
    } catch (failure) {
      setError(
        failure instanceof AuthApiError && failure.status === 400
          ? "This reset link is invalid or has expired."
          : "Could not reset your password. Please try again.",
      );
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => !next && reset()}
      title="Reset your password"
      description="Choose a new password for your Quellorn account."
    >
      {done ? (
        <div className="flex flex-col gap-4">
          <p>Your password has been updated.</p>
          <button className={buttonClass.primary} onClick={reset}>
            Done
          </button>
        </div>
      ) : (
        <div className="flex flex-col gap-2">
          <label htmlFor="reset-new" className="text-xs text-neutral-400">
            New password
          </label>
          <input id="reset-new" type="password" className={inputClass} value={password} onChange={(e) => setPassword(e.target.value)} />
          {tooShort && <p className="text-xs text-amber-400">At least 8 characters</p>}
          <label htmlFor="reset-confirm" className="text-xs text-neutral-400">
            Confirm password
          </label>
          <input id="reset-confirm" type="password" className={inputClass} value={confirm} onChange={(e) => setConfirm(e.target.value)} />
          {mismatch && <p className="text-xs text-amber-400">Passwords do not match</p>}
          {error && (
            <p role="alert" className="text-sm text-red-400">
              {error}
            </p>
          )}
          <div className="mt-3 flex justify-end gap-2">
            <button className={buttonClass.secondary} onClick={reset}>
              Cancel
            </button>
            <button className={buttonClass.primary} disabled={!canSubmit} onClick={() => void submit()}>
              Update password
            </button>
          </div>
        </div>
      )}
    </Dialog>
  );
}
