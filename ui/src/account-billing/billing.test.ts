import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeFetch, installFakeHost } from "../testing/fakeHost";
import { hiveRegistration, isCustomTopupDisabled, topUp, BillingApiError } from "./billingApi";
import { customTopupPriceCents, formatDollars, honeyForDollars, offerBonusPercent } from "./pricing";
import { useSessionStore } from "./sessionStore";
import { customAmount, customPrice, signedAmount, transactionBadge } from "./settings/HoneyPane";
import { NO_SUBSCRIPTION, daysLeft, subscriptionSummary } from "./settings/SubscriptionPane";
import { BALANCE_REDRAW_MS, useSettingsStore, useStatusStore, useWalletStore } from "./stores";

beforeEach(() => {
  installFakeHost({ open_external: () => null });
});
afterEach(() => {
  delete window.__QUELLORN__;
});

describe("pricing", () => {
  it.each([
    [10, 10000, 0],
    [20, 21000, 5],
    [50, 55000, 10],
  ])("$%s buys %s Zidoz with a bonus of %s %%", (dollars, honey, bonus) => {
    expect(honeyForDollars(dollars)).toBe(honey);
    expect(offerBonusPercent(dollars, honey)).toBe(bonus);
  });

  it("refuses other dollar amounts and custom amounts out of range", () => {
    expect(() => honeyForDollars(15)).toThrow("unsupported_topup_amount:15");
    for (const honey of [999, 500001, 1500.5]) expect(() => customTopupPriceCents(honey)).toThrow(`custom_topup_out_of_range:${honey}`);
    expect(customTopupPriceCents(1500)).toBe(150);
    expect(formatDollars(customTopupPriceCents(1000))).toBe("$1.00");
  });

  it("reads the custom field: text that is not a number counts as 0", () => {
    expect(customAmount("abc")).toBe(0);
    expect(customPrice(customAmount("abc"))).toBeNull();
    expect(customPrice(customAmount("1500"))).toBe("$1.50");
  });
});

describe("subscription card", () => {
  const now = Date.parse("2025-01-15T12:00:00Z");
  it("past due with cancel at period end shows ends, the badge and the alert together", () => {
    const view = subscriptionSummary(
      { ...NO_SUBSCRIPTION, status: "past_due", plan_id: "pro", billing_period: "year", current_period_end: "2025-02-01T00:00:00Z", cancel_at_period_end: true, honey_per_period: 1000 },
      950,
      now,
    );
    expect(view).toMatchObject({ period: "Annual — ends 2025-02-01", statusBadge: { text: "Past due", warning: true }, pastDue: true, runningLow: true });
    expect(view.countdown).toBe("Ends in 17 days");
  });

  it("an allocation of 0 never runs low, and an end in the past shows 0 days", () => {
    const view = subscriptionSummary({ ...NO_SUBSCRIPTION, status: "active", current_period_end: "2024-12-01T00:00:00Z" }, 5000, now);
    expect(view.runningLow).toBe(false);
    expect(view.countdown).toBe("Renews in 0 days");
    expect(daysLeft("2025-01-15T12:00:00.001Z", now)).toBe(1);
  });

  it("a canceled plan without end date reads Canceled", () => {
    expect(subscriptionSummary({ ...NO_SUBSCRIPTION, status: "canceled" }, 0, now).statusBadge).toEqual({ text: "Canceled", warning: false });
  });
});

describe("wallet texts", () => {
  it.each([
    [{ type: "renewal", reason: null }, "Renewal"],
    [{ type: "topup", reason: "llm" }, "Top-up"],
    [{ type: "refund", reason: null }, "Refund"],
    [{ type: "consumption", reason: "llm:gpt" }, "LLM"],
    [{ type: "consumption", reason: "drone review" }, "Drone"],
    [{ type: "consumption", reason: null }, "Usage"],
  ] as const)("%j is shown as %s", (t, badge) => {
    expect(transactionBadge(t)).toBe(badge);
  });

  it("signs amounts of 0 and more with +", () => {
    expect([signedAmount(0), signedAmount(1200), signedAmount(-5)]).toEqual(["+0", "+1,200", "-5"]);
  });
});

describe("stores", () => {
  it("a balance of 0 reaches the status bar, null does not", async () => {
    useStatusStore.setState({ honeyBalance: 7 });
    useWalletStore.setState({ balance: null });
    useWalletStore.getState().hydrate(0);
    await vi.waitFor(() => expect(useStatusStore.getState().honeyBalance).toBe(0));
    useWalletStore.setState({ balance: null });
    await new Promise((resolve) => setTimeout(resolve, BALANCE_REDRAW_MS * 2));
    expect(useStatusStore.getState().honeyBalance).toBe(0);
    useWalletStore.getState().applyDeduction(5, 42, "worker");
    expect(useWalletStore.getState().lastDeduction).toMatchObject({ amount: 5, role: "worker", model: "" });
    // The bars follow the wallet a few times a second, ending on its last balance.
    await vi.waitFor(() => expect(useStatusStore.getState().honeyBalance).toBe(42), { timeout: BALANCE_REDRAW_MS * 4 });
  });

  it("the status store follows the session's user", () => {
    useSessionStore.getState().setSession({ token: "t", user: { id: "1", email: "a@b.co", name: "A" } });
    expect(useStatusStore.getState().user).toEqual({ email: "a@b.co", displayName: "A" });
    useSessionStore.getState().clearSession();
    expect(useStatusStore.getState().user).toEqual({ email: null, displayName: null });
  });

  it("settings open on a given pane, the last one without, and the first for an unknown id", () => {
    const s = useSettingsStore.getState();
    s.openSettings("honey");
    expect(useSettingsStore.getState()).toMatchObject({ open: true, activePaneId: "honey" });
    s.close();
    s.openSettings();
    expect(useSettingsStore.getState().activePaneId).toBe("honey");
    s.setActivePane("ledger");
    expect(useSettingsStore.getState().activePaneId).toBe("subscription");
  });
});

describe("billing calls", () => {
  it("a 404 with error_code custom_topup_disabled is recognised, as is the text form", async () => {
    installFakeFetch({ "POST /billing/honey-topup": { status: 404, body: { error_code: "custom_topup_disabled", message: "off" } } });
    const error = await topUp({ honey: 5000 }).catch((e) => e);
    expect(error).toBeInstanceOf(BillingApiError);
    expect(error).toMatchObject({ name: "BillingApiError", status: 404, message: "off" });
    expect(isCustomTopupDisabled(error)).toBe(true);
    expect(isCustomTopupDisabled(new BillingApiError(404, "custom_topup_disabled for now"))).toBe(true);
    expect(isCustomTopupDisabled(new BillingApiError(400, { error_code: "custom_topup_disabled" }))).toBe(false);
    expect(new BillingApiError(500, {}).message).toBe("billing-api error 500");
  });

  it("registers a hive with its colour only when it is a six-digit hexadecimal colour", () => {
    expect(hiveRegistration({ id: "h", name: "n", path: "/p", color: "#A1b2C3" })).toEqual({ id: "h", name: "n", path: "/p", color: "#A1b2C3" });
    expect(hiveRegistration({ id: "h", name: "n", path: "/p", color: "jade" })).toEqual({ id: "h", name: "n", path: "/p" });
  });
});
