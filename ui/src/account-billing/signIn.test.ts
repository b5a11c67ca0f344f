import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeFetch, installFakeHost, tokenCommands, type FakeHost } from "../testing/fakeHost";
import { gateScreen } from "../shell/SessionGate";
import { useResetPasswordStore } from "./resetPasswordStore";
import { useSessionStore } from "./sessionStore";
import { HANDOFF_TEXTS, handleDeepLink, makeHandoffState, pendingHandoffState, runBootCheck, signInWithEmail, signOut, startBrowserSignIn } from "./signIn";

const USER = { id: "u1", email: "ada@example.com", name: "Ada" };
let host: FakeHost;
let tokens: ReturnType<typeof tokenCommands>;

function useHost(stored: string | null) {
  tokens = tokenCommands(stored);
  host = installFakeHost({ ...tokens, open_external: () => null });
}

beforeEach(() => {
  useSessionStore.getState().clearSession();
  useHost(null);
});

afterEach(() => {
  delete window.__QUELLORN__;
});

describe("the session gate", () => {
  it.each([
    [{ token: null, user: null }, true, "splash"],
    [{ token: "t", user: null }, true, "splash"],
    [{ token: "t", user: null }, false, "login"],
    [{ token: null, user: null }, false, "login"],
    [{ token: "t", user: USER }, true, "main"],
    [{ token: "t", user: USER }, false, "main"],
  ])("session %j with booting %s shows %s", (session, booting, screen) => {
    expect(gateScreen(session, booting)).toBe(screen);
  });
});

describe("the check at start", () => {
  it("without a stored token stays signed out and asks the service nothing", async () => {
    const { requests } = installFakeFetch({});
    await runBootCheck();
    expect(useSessionStore.getState()).toMatchObject({ token: null, user: null });
    expect(requests).toEqual([]);
  });

  it("a session signs in with the bearer of the stored token and stores the session's token", async () => {
    useHost("stored-token");
    const { requests } = installFakeFetch({ "GET /auth/get-session": { body: { session: { token: "fresh" }, user: { id: "u1", email: "ada@example.com" } } } });
    await runBootCheck();
    expect(useSessionStore.getState()).toMatchObject({ token: "fresh", user: { id: "u1", email: "ada@example.com", name: null } });
    expect(new Headers(requests[0]!.init.headers).get("Authorization")).toBe("Bearer stored-token");
    expect(requests[0]!.init.credentials).toBe("include");
    expect(tokens.stored()).toBe("fresh");
  });

  it.each([
    ["a null session", { body: null }],
    ["401", { status: 401, body: { code: "UNAUTHORIZED" } }],
    ["403", { status: 403, body: {} }],
  ])("%s clears the stored token and signs out", async (_label, answer) => {
    useHost("stored-token");
    installFakeFetch({ "GET /auth/get-session": answer });
    await runBootCheck();
    expect(useSessionStore.getState()).toMatchObject({ token: null, user: null });
    expect(tokens.stored()).toBeNull();
  });

  it.each([
    ["a 500", { "GET /auth/get-session": { status: 500, body: {} } }],
    ["no network", {}],
    ["a malformed answer", { "GET /auth/get-session": { body: { session: {}, user: {} } } }],
  ])("%s keeps the stored token, with no user", async (_label, routes) => {
    useHost("stored-token");
    installFakeFetch(routes);
    await runBootCheck();
    expect(useSessionStore.getState()).toMatchObject({ token: "stored-token", user: null });
    expect(tokens.stored()).toBe("stored-token");
  });

  it("an unreadable credential store means signed out", async () => {
    host.handlers.auth_token_get = () => {
      throw "Cannot create an item in a locked collection";
    };
    await runBootCheck();
    expect(useSessionStore.getState().token).toBeNull();
  });
});

describe("e-mail sign-in", () => {
  it("takes the token from the header when the body has none, and stores it", async () => {
    const { requests } = installFakeFetch({
      "POST /auth/sign-in/email": { body: { user: USER }, headers: { "set-auth-token": "from-header" } },
    });
    await signInWithEmail("  ada@example.com ", "pass word ");
    expect(useSessionStore.getState()).toMatchObject({ token: "from-header", user: USER });
    expect(tokens.stored()).toBe("from-header");
    expect(JSON.parse(String(requests[0]!.init.body))).toEqual({ email: "ada@example.com", password: "pass word " });
    expect(new Headers(requests[0]!.init.headers).has("Authorization")).toBe(false);
  });

  it.each([
    [{ status: 401, body: { message: "Invalid email or password" } }, "Invalid email or password"],
    [{ status: 401, body: { message: "  " } }, "Sign-in failed (401)."],
    [{ status: 502, body: "Bad gateway" }, "Sign-in failed (502)."],
    [{ status: 200, body: { user: USER } }, "Sign-in succeeded but no session token was returned."],
  ])("answer %j fails with %s", async (answer, message) => {
    installFakeFetch({ "POST /auth/sign-in/email": answer });
    await expect(signInWithEmail("ada@example.com", "x")).rejects.toMatchObject({ name: "AuthApiError", message });
    expect(useSessionStore.getState().token).toBeNull();
  });
});

describe("browser hand-off", () => {
  it("makes a 32-character Base64url state from 24 random bytes", () => {
    const state = makeHandoffState((b) => b.fill(0xfb));
    expect(state).toBe("-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7");
    expect(makeHandoffState()).toMatch(/^[A-Za-z0-9_-]{32}$/);
  });

  it("opens the landing page with the state it keeps", async () => {
    await startBrowserSignIn();
    const url = new URL(String(host.callsOf("open_external")[0]!.url));
    expect(url.pathname).toBe("/desktop/authorize");
    expect(url.searchParams.get("state")).toBe(pendingHandoffState());
  });

  it("accepts the callback of its own state once, and refuses a replay", async () => {
    installFakeFetch({ "POST /desktop-auth/exchange": { body: { token: "handed", user: USER } } });
    await startBrowserSignIn();
    const link = `quellorn://auth/callback?code=c0de&state=${pendingHandoffState()}`;
    expect(await handleDeepLink(link)).toEqual({ kind: "signed-in" });
    expect(useSessionStore.getState()).toMatchObject({ token: "handed", user: USER });
    expect(tokens.stored()).toBe("handed");
    expect(await handleDeepLink(link)).toEqual({ kind: "error", error: HANDOFF_TEXTS.notVerified });
  });

  it("refuses another state and keeps waiting for its own", async () => {
    installFakeFetch({ "POST /desktop-auth/exchange": { body: { token: "handed", user: USER } } });
    await startBrowserSignIn();
    const own = pendingHandoffState();
    expect(await handleDeepLink("quellorn://auth/callback?code=x&state=AAAAAAAAAAAAAAAAAAAAAA")).toEqual({
      kind: "error",
      error: HANDOFF_TEXTS.notVerified,
    });
    expect(pendingHandoffState()).toBe(own);
    expect(await handleDeepLink(`quellorn://auth/callback/?code=x&state=${own}`)).toEqual({ kind: "signed-in" });
  });

  it("a failed exchange uses the state up and reports it", async () => {
    installFakeFetch({ "POST /desktop-auth/exchange": { status: 400, body: {} } });
    await startBrowserSignIn();
    expect(await handleDeepLink(`quellorn://auth/callback?code=x&state=${pendingHandoffState()}`)).toEqual({
      kind: "error",
      error: HANDOFF_TEXTS.exchangeFailed,
    });
    expect(pendingHandoffState()).toBeNull();
  });

  it.each([
    "quellorn://auth/callback?code=x&state=tooshort",
    "quellorn://auth/callback?code=&state=AAAAAAAAAAAAAAAAAAAAAA",
    "quellorn://auth/callback?status=error",
    "quellorn://auth/callback",
    "https://auth/callback?code=x&state=AAAAAAAAAAAAAAAAAAAAAA",
    "not a url",
    "quellorn://elsewhere?code=x",
    "quellorn://reset-password",
  ])("%s is ignored", async (link) => {
    await startBrowserSignIn();
    expect(await handleDeepLink(link)).toEqual({ kind: "ignored" });
  });

  it("a cookie callback is taken only with the pending state", async () => {
    installFakeFetch({ "GET /auth/get-session": { body: { session: { token: "cookie-token" }, user: USER } } });
    expect(await handleDeepLink("quellorn://auth/callback?status=ok")).toEqual({ kind: "error", error: HANDOFF_TEXTS.notVerified });
    expect(await handleDeepLink("quellorn://auth/callback?status=error&error=denied")).toEqual({
      kind: "error",
      error: HANDOFF_TEXTS.notVerified,
    });
    await startBrowserSignIn();
    expect(await handleDeepLink(`quellorn://auth/callback?status=ok&state=${pendingHandoffState()}`)).toEqual({ kind: "cookie-signed-in" });
    expect(useSessionStore.getState().token).toBe("cookie-token");
    // The cookie path keeps the token out of the credential store.
    expect(tokens.stored()).toBeNull();
    await startBrowserSignIn();
    expect(await handleDeepLink(`quellorn://auth/callback?status=error&error=denied&state=${pendingHandoffState()}`)).toEqual({
      kind: "error",
      error: "denied",
    });
  });

  it("a reset link opens the reset dialog, also while signed out", async () => {
    expect(await handleDeepLink("quellorn://reset-password?token=abc")).toEqual({ kind: "reset-password" });
    expect(useResetPasswordStore.getState()).toMatchObject({ open: true, token: "abc" });
  });
});

describe("sign-out", () => {
  it("clears the stored token and the session even when the service fails", async () => {
    useHost("tok");
    useSessionStore.getState().setSession({ token: "tok", user: USER });
    const { requests } = installFakeFetch({});
    await signOut();
    expect(requests[0]).toMatchObject({ method: "POST", path: "/auth/sign-out" });
    expect(requests[0]!.init.body).toBe("{}");
    expect(useSessionStore.getState()).toMatchObject({ token: null, user: null });
    expect(tokens.stored()).toBeNull();
  });
});
