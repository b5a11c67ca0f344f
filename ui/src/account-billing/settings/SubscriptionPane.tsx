import { useEffect, useState } from "react";
import type { Subscription } from "../../contracts/service";
import { buttonClass } from "../../shell/Dialog";
import { cn } from "../../shell/cn";
import { fetchSubscription, fetchWallet, openBillingPortal, openLandingPage } from "../billingApi";
import { useWalletStore } from "../stores";

export const NO_SUBSCRIPTION: Subscription = {
  status: "none",
  plan_id: null,
  billing_period: null,
  current_period_end: null,
  cancel_at_period_end: false,
  honey_per_period: null,
};

export const TIERS: Record<string, { label: string; badge: string }> = {
  starter: { label: "Starter", badge: "bg-sky-900 text-sky-200" },
  pro: { label: "Pro", badge: "bg-emerald-900 text-emerald-200" },
  team: { label: "Team", badge: "bg-purple-900 text-purple-200" },
};

/** Whole days left until `end`, never below 0. */
export function daysLeft(endIso: string, nowMs: number): number {
  return Math.max(0, Math.ceil((Date.parse(endIso) - nowMs) / 86_400_000));
}

export function subscriptionSummary(s: Subscription, used: number, nowMs: number) {
  const date = s.current_period_end?.slice(0, 10) ?? null;
  const ends = s.cancel_at_period_end || s.status === "canceled";
  const allocation = s.honey_per_period ?? 0;
  const statusBadge =
    s.status === "active"
      ? { text: "Active", warning: false }
      : s.status === "past_due"
        ? { text: "Past due", warning: true }
        : s.status === "incomplete"
          ? { text: "Incomplete", warning: true }
          : s.status === "canceled"
            ? { text: date ? `Ends ${date}` : "Canceled", warning: false }
            : null;
  return {
    period: `${s.billing_period === "year" ? "Annual" : "Monthly"}${date ? ` — ${ends ? "ends" : "renews"} ${date}` : ""}`,
    statusBadge,
    pastDue: s.status === "past_due",
    usage: `${used.toLocaleString()} / ${allocation.toLocaleString()}`,
    percent: allocation > 0 ? Math.min(100, (used * 100) / allocation) : 0,
    runningLow: allocation > 0 && (used * 100) / allocation > 90,
    countdown: s.current_period_end ? `${ends ? "Ends" : "Renews"} in ${daysLeft(s.current_period_end, nowMs)} days` : null,
  };
}

export function SubscriptionPane() {
  const [subscription, setSubscription] = useState<Subscription | null | undefined>(undefined);
  const [used, setUsed] = useState(0);

  useEffect(() => {
    let alive = true;
    const load = () => {
      fetchSubscription()
        .then((s) => alive && setSubscription(s))
        .catch(() => alive && setSubscription((current) => (current === undefined ? null : current)));
      fetchWallet()
        .then((w) => {
          if (!alive) return;
          setUsed(w.honey_used_this_period);
          useWalletStore.getState().hydrate(w.total);
        })
        .catch(() => {});
    };
    load();
    const timer = window.setInterval(load, 60_000);
    return () => {
      alive = false;
      window.clearInterval(timer);
    };
  }, []);

  if (subscription === undefined) return <p className="text-neutral-400">Loading your plan…</p>;
  const s = subscription ?? NO_SUBSCRIPTION;
  if (s.status === "none") {
    return (
      <section aria-label="Subscription" className="rounded-lg border border-neutral-800 p-4" data-testid="subscription-card">
        <p className="font-semibold">No active plan</p>
        <p className="mt-1 text-neutral-400">Pick a plan to start orchestrating Hives.</p>
        <button className={cn(buttonClass.primary, "mt-3")} onClick={() => void openLandingPage("/pricing").catch(() => {})}>
          Choose a plan
        </button>
      </section>
    );
  }
  const view = subscriptionSummary(s, used, Date.now());
  const tier = s.plan_id ? TIERS[s.plan_id] : undefined;
  return (
    <section aria-label="Subscription" className="flex flex-col gap-3 rounded-lg border border-neutral-800 p-4" data-testid="subscription-card">
      <div className="flex items-center gap-2">
        {tier && <span className={cn("rounded px-2 py-0.5 text-xs font-semibold", tier.badge)}>{tier.label}</span>}
        <span className="text-neutral-300">{view.period}</span>
        {view.statusBadge && (
          <span
            className={cn(
              "ml-auto rounded px-2 py-0.5 text-xs",
              view.statusBadge.warning ? "bg-amber-900 text-amber-200" : "bg-neutral-800 text-neutral-300",
            )}
          >
            {view.statusBadge.text}
          </span>
        )}
      </div>
      {view.pastDue && (
        <div role="alert" className="rounded-md border border-amber-700/60 bg-amber-950/50 p-3">
          <p>Payment failed. Update your card to keep your Hives running.</p>
          <button className={cn(buttonClass.secondary, "mt-2")} onClick={() => void openBillingPortal().catch(() => {})}>
            Update payment method
          </button>
        </div>
      )}
      <div>
        <div className="flex justify-between text-xs text-neutral-400">
          <span>Zidoz this period</span>
          <span className="tabular-nums">{view.usage}</span>
        </div>
        <div className="mt-1 h-1.5 rounded bg-neutral-800">
          <div className={cn("h-full rounded", view.runningLow ? "bg-amber-400" : "bg-emerald-500")} style={{ width: `${view.percent}%` }} />
        </div>
        {view.runningLow && <p className="mt-1 text-xs text-amber-300">Running low — top up?</p>}
      </div>
      {view.countdown && <p className="text-xs text-neutral-400">{view.countdown}</p>}
      <div className="flex gap-2">
        <button className={buttonClass.secondary} onClick={() => void openBillingPortal().catch(() => {})}>
          Manage subscription
        </button>
        <button className={buttonClass.secondary} onClick={() => void openLandingPage("/pricing").catch(() => {})}>
          Compare plans
        </button>
      </div>
    </section>
  );
}
