// The splash while the sign-in check runs, and the sign-in screen.
import { useState, type FormEvent } from "react";
import { buttonClass, inputClass } from "../shell/Dialog";
import { AuthApiError } from "./authApi";
import { openLandingPage } from "./billingApi";
import { signInWithEmail, startBrowserSignIn } from "./signIn";

function WordMark() {
  return <div className="text-3xl font-semibold tracking-tight text-neutral-100">Quellorn</div>;
}

function Backdrop({ children }: { children: React.ReactNode }) {
  return (
    <div className="flex h-full w-full items-center justify-center bg-[radial-gradient(ellipse_at_top,_#123027_0%,_#0a0a0a_60%)]">
      {children}
    </div>
  );
}

export function AuthSplash() {
  return (
    <Backdrop>
      <div data-testid="auth-splash">
        <WordMark />
      </div>
    </Backdrop>
  );
}

export function LoginScreen() {
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [browser, setBrowser] = useState<{ waiting: boolean; error: string | null }>({ waiting: false, error: null });

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || email.trim() === "" || password === "") return;
    setBusy(true);
    setError(null);
    try {
      await signInWithEmail(email, password);
    } catch (failure) {
      setError(failure instanceof AuthApiError ? failure.message : "Could not sign in. Please try again.");
      setBusy(false);
    }
  };

  const continueInBrowser = async () => {
    setBrowser({ waiting: true, error: null });
    try {
      await startBrowserSignIn();
    } catch {
      setBrowser({ waiting: false, error: "Could not open the browser. Please try again." });
    }
  };

  return (
    <Backdrop>
      <main aria-label="Sign in" className="w-[22rem] rounded-2xl border border-neutral-800 bg-neutral-900/90 p-7 shadow-2xl">
        <WordMark />
        <p className="mt-1 text-sm text-neutral-400">Sign in to your account</p>
        <form className="mt-6 flex flex-col gap-3" onSubmit={submit}>
          <label className="text-xs text-neutral-400" htmlFor="login-email">
            Email
          </label>
          <input
            id="login-email"
            className={inputClass}
            type="email"
            autoComplete="email"
            value={email}
            onChange={(e) => setEmail(e.target.value)}
          />
          <label className="text-xs text-neutral-400" htmlFor="login-password">
            Password
          </label>
          <input
            id="login-password"
            className={inputClass}
            type="password"
            autoComplete="current-password"
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
          {error && (
            <p role="alert" className="text-sm text-red-400">
              {error}
            </p>
          )}
          <button type="submit" className={buttonClass.primary} disabled={busy || email.trim() === "" || password === ""}>
            {busy ? "Signing in..." : "Sign in"}
          </button>
        </form>
        <div className="my-4 flex items-center gap-3 text-xs text-neutral-500">
          <span className="h-px flex-1 bg-neutral-800" />
          or
          <span className="h-px flex-1 bg-neutral-800" />
        </div>
        <button type="button" className={`${buttonClass.secondary} w-full`} disabled={browser.waiting} onClick={continueInBrowser}>
          {browser.waiting ? "Waiting for browser..." : "Continue in browser"}
        </button>
        {browser.error && (
          <p role="alert" className="mt-2 text-sm text-red-400">
            {browser.error}
          </p>
        )}
        <div className="mt-5 flex justify-between text-xs">
          <button type="button" className="text-emerald-400 hover:underline" onClick={() => void openLandingPage("/signup").catch(() => {})}>
            Create account
          </button>
          <button
            type="button"
            className="text-neutral-400 hover:underline"
            onClick={() => void openLandingPage("/reset-password").catch(() => {})}
          >
            Forgot password?
          </button>
        </div>
      </main>
    </Backdrop>
  );
}
