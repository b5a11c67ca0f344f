import { QRCodeSVG } from "qrcode.react";
import { useState } from "react";
import { buttonClass, inputClass } from "../../shell/Dialog";
import { useToast } from "../../shell/toast/Toaster";
import { AuthApiError } from "../authApi";
import { disableTwoFactor, enableTwoFactor, verifyTwoFactorCode } from "../accountActions";

type Step = { kind: "idle" } | { kind: "password" } | { kind: "enroll"; totpURI: string; backupCodes: string[] } | { kind: "enabled" };

const is4xx = (error: unknown) => error instanceof AuthApiError && error.status >= 400 && error.status < 500;

export function SecurityPane() {
  const { toast } = useToast();
  const [step, setStep] = useState<Step>({ kind: "idle" });
  const [password, setPassword] = useState("");
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const resetForm = () => {
    setPassword("");
    setCode("");
    setError(null);
  };
  const passwordError = (failure: unknown) =>
    setError(is4xx(failure) ? "That password didn't match. Please try again." : "Something went wrong. Please try again.");

  const run = async (action: () => Promise<void>, onError: (failure: unknown) => void) => {
    setBusy(true);
    setError(null);
    try {
      await action();
    } catch (failure) {
      onError(failure);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="flex flex-col gap-3">
      <p className="text-neutral-400">Add a second factor to protect your account at sign-in.</p>
      <div className="rounded-lg border border-neutral-800 p-4">
        <p className="font-medium">Two-factor authentication</p>
        {step.kind === "idle" && (
          <>
            <p className="text-xs text-neutral-500">Currently off.</p>
            <button
              className={`${buttonClass.primary} mt-3`}
              onClick={() => {
                resetForm();
                setStep({ kind: "password" });
              }}
            >
              Enable two-factor
            </button>
          </>
        )}
        {step.kind === "password" && (
          <div className="mt-2 flex flex-col gap-2">
            <label htmlFor="tfa-password" className="text-xs text-neutral-400">
              Confirm your password
            </label>
            <input id="tfa-password" type="password" className={inputClass} value={password} onChange={(e) => setPassword(e.target.value)} />
            <div className="flex gap-2">
              <button
                className={buttonClass.secondary}
                onClick={() => {
                  resetForm();
                  setStep({ kind: "idle" });
                }}
              >
                Cancel
              </button>
              <button
                className={buttonClass.primary}
                disabled={busy || password === ""}
                onClick={() =>
                  void run(async () => {
                    const answer = await enableTwoFactor(password);
                    setStep({ kind: "enroll", ...answer });
                  }, passwordError)
                }
              >
                Continue
              </button>
            </div>
          </div>
        )}
        {step.kind === "enroll" && (
          <div className="mt-2 flex flex-col gap-3">
            <p className="text-xs text-neutral-400">Scan this QR code with your authenticator app, then enter the 6-digit code to confirm.</p>
            <div className="w-fit rounded bg-white p-2">
              <QRCodeSVG value={step.totpURI} size={176} marginSize={2} />
            </div>
            <div>
              <p className="font-medium">Backup codes</p>
              <p className="text-xs text-neutral-500">Save these somewhere safe. Each can be used once if you lose your device.</p>
              <ul className="mt-1 grid grid-cols-2 gap-1 font-mono text-xs">
                {step.backupCodes.map((c) => (
                  <li key={c}>{c}</li>
                ))}
              </ul>
            </div>
            <label htmlFor="tfa-code" className="text-xs text-neutral-400">
              Authentication code
            </label>
            <input
              id="tfa-code"
              inputMode="numeric"
              className={inputClass}
              value={code}
              onChange={(e) => setCode(e.target.value.replace(/\D/g, "").slice(0, 8))}
            />
            <div className="flex gap-2">
              <button
                className={buttonClass.secondary}
                onClick={() => {
                  resetForm();
                  setStep({ kind: "idle" });
                }}
              >
                Cancel
              </button>
              <button
                className={buttonClass.primary}
                disabled={busy || code === ""}
                onClick={() =>
                  void run(
                    async () => {
                      await verifyTwoFactorCode(code);
                      resetForm();
                      setStep({ kind: "enabled" });
                      toast({
                        title: "Two-factor enabled",
                        description: "Your account now requires an authenticator code to sign in.",
                        variant: "success",
                      });
                    },
                    (failure) =>
                      setError(is4xx(failure) ? "That code didn't match. Try the current code from your app." : "Could not verify the code. Please try again."),
                  )
                }
              >
                Verify and enable
              </button>
            </div>
          </div>
        )}
        {step.kind === "enabled" && (
          <div className="mt-2 flex flex-col gap-2">
            <p className="text-xs text-emerald-400">Enabled.</p>
            <label htmlFor="tfa-disable" className="text-xs text-neutral-400">
              Confirm your password to disable
            </label>
            <input id="tfa-disable" type="password" className={inputClass} value={password} onChange={(e) => setPassword(e.target.value)} />
            <label htmlFor="tfa-disable-code" className="text-xs text-neutral-400">
              Authentication code or backup code
            </label>
            <input
              id="tfa-disable-code"
              autoComplete="one-time-code"
              className={inputClass}
              value={code}
              onChange={(e) => setCode(e.target.value.slice(0, 32))}
            />
            <button
              className={buttonClass.secondary}
              disabled={busy || password === "" || code.trim() === ""}
              onClick={() =>
                void run(
                  async () => {
                    await disableTwoFactor(password, code);
                    resetForm();
                    setStep({ kind: "idle" });
                    toast({ title: "Two-factor disabled", description: "Your account no longer requires an authenticator code." });
                  },
                  (failure) =>
                    setError(is4xx(failure) ? "That password or code didn't match. Please try again." : "Something went wrong. Please try again."),
                )
              }
            >
              Disable 2FA
            </button>
          </div>
        )}
        {error && (
          <p role="alert" className="mt-2 text-sm text-red-400">
            {error}
          </p>
        )}
      </div>
    </div>
  );
}
