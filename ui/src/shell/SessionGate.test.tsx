// The page from its first render: the gate's screens, sign-in and sign-out, with a fake
// host and a fake service.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeFetch, installFakeHost, tokenCommands } from "../testing/fakeHost";

const USER = { id: "u1", email: "ada@example.com", name: "Ada" };
const WALLET = { total: 21000, plan: 0, topup: 21000, honey_used_this_period: 0, recent: [] };

async function renderPage() {
  vi.resetModules();
  const { App } = await import("./App");
  const { useSessionStore } = await import("../account-billing/sessionStore");
  render(<App />);
  return { useSessionStore };
}

beforeEach(() => {
  localStorage.clear();
  window.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});

afterEach(() => {
  cleanup();
  delete window.__QUELLORN__;
});

const backend = (stored: string | null) => ({
  ...tokenCommands(stored),
  hive_list: () => [],
  app_kv_get: () => null,
  app_kv_set: () => null,
  db_recovery_notice: () => null,
  open_external: () => null,
  "plugin:window|is_focused": () => true,
  "plugin:window|is_maximized": () => false,
  "plugin:window|is_fullscreen": () => false,
});

// Each test loads the whole page afresh. The first load of its modules (compiling every
// area of the page) is done once before the tests, so that no test's time goes to it.
beforeAll(async () => {
  await import("./App");
}, 120_000);

describe("the page's screens", { timeout: 30_000 }, () => {
  it("a fresh start shows the sign-in screen; e-mail sign-in shows the main screen; sign-out returns", async () => {
    installFakeHost(backend(null));
    installFakeFetch({
      "POST /auth/sign-in/email": { body: { token: "tok", user: USER } },
      "GET /honey/wallet": { body: WALLET },
      "POST /auth/sign-out": { body: {} },
    });
    await renderPage();
    const email = await screen.findByLabelText("Email");
    fireEvent.change(email, { target: { value: "ada@example.com" } });
    const submit = screen.getByRole("button", { name: "Sign in" });
    expect((submit as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByLabelText("Password"), { target: { value: "correct horse" } });
    fireEvent.click(submit);
    await screen.findByTestId("main-screen");
    expect(document.querySelector(".titlebar")).not.toBeNull();
    await waitFor(() => expect(screen.getByTestId("status-honey").textContent).toBe((21000).toLocaleString()));

    fireEvent.click(screen.getByRole("button", { name: "Account — ada@example.com" }));
    fireEvent.click(await screen.findByRole("button", { name: "Sign out" }));
    await screen.findByRole("button", { name: "Continue in browser" });
  });

  it("a stored token with an unreachable service shows the splash, then the sign-in screen", async () => {
    installFakeHost(backend("tok"));
    let release: () => void = () => {};
    installFakeFetch({
      "GET /auth/get-session": () =>
        new Promise((resolve) => {
          release = () => resolve({ status: 503, body: {} });
        }),
    });
    const { useSessionStore } = await renderPage();
    await screen.findByTestId("auth-splash");
    await act(async () => release());
    await screen.findByRole("button", { name: "Continue in browser" });
    expect(useSessionStore.getState().token).toBe("tok");
  });

  it("a reset link held from the start opens the reset dialog on the sign-in screen", async () => {
    const host = installFakeHost(backend(null));
    installFakeFetch({});
    await renderPage();
    await screen.findByRole("button", { name: "Continue in browser" });
    await waitFor(() => expect(host.listenerCount("deep-link://new-url")).toBe(1));
    act(() => host.emit("deep-link://new-url", ["quellorn://reset-password?token=abc"]));
    await screen.findByRole("dialog", { name: "Reset your password" });
  });
});
