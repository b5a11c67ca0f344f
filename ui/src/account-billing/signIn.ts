// Signing in and out: the check at start, the e-mail form, the browser hand-off and
// its deep links, sign-out.
import {
  CookieCallbackSchema,
  HandoffCallbackSchema,
  HandoffExchangeAnswerSchema,
  SessionAnswerSchema,
  SignInAnswerSchema,
} from "../contracts/service";
import { serviceConfig } from "../config/service";
import { shellApi } from "../shell/shellApi";
import { AuthApiError, getAndParse, serviceFetch } from "./authApi";
import { useSessionStore, userOf } from "./sessionStore";
import { clearStoredToken, readStoredToken, storeToken } from "./tokenApi";
import { useResetPasswordStore } from "./resetPasswordStore";

const session = () => useSessionStore.getState();

// ---- the check at start

/**
 * Decides between the sign-in screen and the main screen from the stored token. A
 * session that a deep link established while this check was waiting is left alone.
 */
export async function runBootCheck(): Promise<void> {
  const token = await readStoredToken();
  if (token === null || token === "") return;
  if (session().token !== null) return;
  session().setSession({ token, user: null });
  try {
    const answer = await getAndParse("/auth/get-session", SessionAnswerSchema);
    if (session().token !== token) return;
    if (answer) {
      session().setSession({ token: answer.session.token, user: userOf(answer.user) });
      await storeToken(answer.session.token);
    } else {
      await clearStoredToken();
      session().clearSession();
    }
  } catch (error) {
    if (session().token !== token) return;
    if (error instanceof AuthApiError && (error.status === 401 || error.status === 403)) {
      await clearStoredToken();
      session().clearSession();
    }
    // Anything else (no network, a 5xx, a malformed answer) keeps the stored token for
    // the next start; without a user the sign-in screen shows.
  }
}

// ---- e-mail and password

export async function signInWithEmail(email: string, password: string): Promise<void> {
  const response = await serviceFetch("/auth/sign-in/email", { body: { email: email.trim(), password }, bearer: false });
  if (!response.ok) {
    let message = `Sign-in failed (${response.status}).`;
    try {
      const body: unknown = await response.json();
      const text = (body as { message?: unknown } | null)?.message;
      if (typeof text === "string" && text.trim() !== "") message = text;
    } catch {
      // not JSON: keep the status message
    }
    throw new AuthApiError(response.status, message);
  }
  const answer = SignInAnswerSchema.parse(await response.json());
  const token = answer.token || response.headers.get("set-auth-token") || "";
  if (token === "") throw new AuthApiError(response.status, "Sign-in succeeded but no session token was returned.");
  await storeToken(token);
  session().setSession({ token, user: userOf(answer.user) });
}

// ---- browser hand-off

let pendingState: string | null = null;

/** 24 random bytes in Base64url without padding: 32 characters. */
export function makeHandoffState(random: (bytes: Uint8Array) => Uint8Array = (b) => crypto.getRandomValues(b)): string {
  const bytes = random(new Uint8Array(24));
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

export function pendingHandoffState(): string | null {
  return pendingState;
}

/** Starts a browser sign-in; rejects when the browser could not be opened. */
export async function startBrowserSignIn(): Promise<void> {
  const state = makeHandoffState();
  pendingState = state;
  await shellApi.openExternal(`${serviceConfig.landingBase}/desktop/authorize?state=${encodeURIComponent(state)}`);
}

export const HANDOFF_TEXTS = {
  notVerified: "Sign-in could not be verified. Please start the browser sign-in again.",
  exchangeFailed: "Could not complete browser sign-in. Please try again.",
  notCompleted: "Sign-in did not complete. Please try again.",
  sessionUnresolved: "Could not resolve your session. Please try again.",
} as const;

export interface DeepLinkOutcome {
  kind: "ignored" | "signed-in" | "cookie-signed-in" | "error" | "reset-password";
  error?: string;
}

/**
 * Takes the pending state when `state` is the one this page issued and nothing has
 * used it yet: a callback is accepted once, and only for the sign-in this page began.
 */
function consumePendingState(state: string | null): boolean {
  if (pendingState === null || state === null || state !== pendingState) return false;
  pendingState = null;
  return true;
}

async function completeHandoff(code: string, state: string): Promise<DeepLinkOutcome> {
  if (!consumePendingState(state)) return { kind: "error", error: HANDOFF_TEXTS.notVerified };
  try {
    const response = await serviceFetch("/desktop-auth/exchange", { body: { code, state }, bearer: false });
    if (!response.ok) throw new AuthApiError(response.status, `desktop-auth exchange failed (${response.status}).`);
    const answer = HandoffExchangeAnswerSchema.parse(await response.json());
    await storeToken(answer.token);
    session().setSession({ token: answer.token, user: userOf(answer.user) });
    return { kind: "signed-in" };
  } catch {
    return { kind: "error", error: HANDOFF_TEXTS.exchangeFailed };
  }
}

async function completeCookieCallback(params: URLSearchParams): Promise<DeepLinkOutcome> {
  const candidate: Record<string, string> = { status: params.get("status") ?? "" };
  if (params.has("error")) candidate.error = params.get("error") ?? "";
  const parsed = CookieCallbackSchema.safeParse(candidate);
  if (!parsed.success) return { kind: "ignored" };
  // Without the state of a sign-in this page began, any web page could make the
  // program adopt whatever session the web view's cookies hold, or show its text.
  if (!consumePendingState(params.get("state"))) return { kind: "error", error: HANDOFF_TEXTS.notVerified };
  if (parsed.data.status === "error") return { kind: "error", error: parsed.data.error };
  try {
    const answer = await getAndParse("/auth/get-session", SessionAnswerSchema);
    if (!answer) return { kind: "error", error: HANDOFF_TEXTS.notCompleted };
    session().setSession({ token: answer.session.token, user: userOf(answer.user) });
    return { kind: "cookie-signed-in" };
  } catch {
    return { kind: "error", error: HANDOFF_TEXTS.sessionUnresolved };
  }
}

/** Handles one "quellorn://" URL of a "deep-link://new-url" event. */
export async function handleDeepLink(text: string): Promise<DeepLinkOutcome> {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return { kind: "ignored" };
  }
  if (url.protocol !== "quellorn:") return { kind: "ignored" };
  const path = url.pathname.replace(/\/+$/, "");
  if (url.host === "auth" && path === "/callback") {
    const params = url.searchParams;
    if (params.has("code") && params.has("state")) {
      const parsed = HandoffCallbackSchema.safeParse({ code: params.get("code"), state: params.get("state") });
      if (!parsed.success) return { kind: "ignored" };
      return completeHandoff(parsed.data.code, parsed.data.state);
    }
    return completeCookieCallback(params);
  }
  if (url.host === "reset-password") {
    const token = url.searchParams.get("token");
    if (!token) return { kind: "ignored" };
    useResetPasswordStore.getState().openWithToken(token);
    return { kind: "reset-password" };
  }
  return { kind: "ignored" };
}

// ---- sign-out

export async function signOut(): Promise<void> {
  try {
    const response = await serviceFetch("/auth/sign-out", { body: "{}" });
    void response.body?.cancel();
  } catch {
    // The local sign-out happens whatever the service says.
  }
  await clearStoredToken();
  session().clearSession();
}
