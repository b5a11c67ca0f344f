import { useEffect, useState } from "react";
import { errorText } from "../../contracts/errorText";
import type { Wallet, WalletTransaction } from "../../contracts/service";
import { Dialog, buttonClass, inputClass } from "../../shell/Dialog";
import { cn } from "../../shell/cn";
import { useToast } from "../../shell/toast/Toaster";
import { fetchWallet, isCustomTopupDisabled, topUp } from "../billingApi";
import { CUSTOM_TOPUP_MAX, CUSTOM_TOPUP_MIN, TOPUP_OFFERS, customTopupPriceCents, formatDollars, offerBonusPercent } from "../pricing";
import { useWalletStore } from "../stores";

export function transactionBadge(t: Pick<WalletTransaction, "type" | "reason">): string {
  if (t.type === "renewal") return "Renewal";
  if (t.type === "topup") return "Top-up";
  if (t.type === "refund") return "Refund";
  const reason = t.reason ?? "";
  if (reason.startsWith("llm")) return "LLM";
  if (reason.startsWith("drone")) return "Drone";
  return "Usage";
}

export function signedAmount(amount: number): string {
  return `${amount >= 0 ? "+" : ""}${amount.toLocaleString()}`;
}

/** The custom amount typed in the field: text that is not a number counts as 0. */
export function customAmount(text: string): number {
  const value = Number(text);
  return text.trim() === "" || Number.isNaN(value) ? 0 : value;
}

export function customPrice(honey: number): string | null {
  try {
    return formatDollars(customTopupPriceCents(honey));
  } catch {
    return null;
  }
}

function TopUpDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const { toast } = useToast();
  const [busy, setBusy] = useState(false);
  const choose = async (dollars: number) => {
    setBusy(true);
    try {
      await topUp({ amount_usd: dollars });
      onOpenChange(false);
    } catch (error) {
      toast({ title: "Top-up failed", description: errorText(error), variant: "error" });
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog open={open} onOpenChange={onOpenChange} title="Top up Zidoz" description="Buy Zidoz to keep your vrask working past your plan allocation.">
      <div className="flex gap-2">
        {TOPUP_OFFERS.map(({ dollars, honey }) => {
          const bonus = offerBonusPercent(dollars, honey);
          return (
            <button
              key={dollars}
              aria-label={`Top up $${dollars} for ${honey.toLocaleString()} Zidoz`}
              disabled={busy}
              className="flex flex-1 flex-col items-center gap-1 rounded-lg border border-neutral-700 p-3 hover:border-emerald-500 disabled:opacity-50"
              onClick={() => void choose(dollars)}
            >
              <span className="text-lg font-semibold">${dollars}</span>
              <span className="text-xs text-neutral-400">{honey.toLocaleString()} Zidoz</span>
              {bonus > 0 && <span className="rounded bg-emerald-900 px-1.5 text-[10px] text-emerald-200">+{bonus}%</span>}
            </button>
          );
        })}
      </div>
      <p className="mt-3 text-xs text-neutral-500">Topups never expire. Tax may apply.</p>
    </Dialog>
  );
}

export function HoneyPane() {
  const { toast } = useToast();
  const lastDeduction = useWalletStore((s) => s.lastDeduction);
  const [wallet, setWallet] = useState<Wallet | null>(null);
  const [topUpOpen, setTopUpOpen] = useState(false);
  const [customText, setCustomText] = useState(String(CUSTOM_TOPUP_MIN));
  const [customBusy, setCustomBusy] = useState(false);

  const reload = () =>
    fetchWallet()
      .then((w) => {
        setWallet(w);
        useWalletStore.getState().hydrate(w.total);
      })
      .catch(() => {});

  useEffect(() => {
    void reload();
  }, [lastDeduction]);

  const honey = customAmount(customText);
  const price = customPrice(honey);

  const customTopUp = async () => {
    setCustomBusy(true);
    try {
      await topUp({ honey });
      await reload();
    } catch (error) {
      if (isCustomTopupDisabled(error)) toast({ title: "Not available yet", description: "Custom top-up is not available yet." });
      else
        toast({
          title: "Top-up failed",
          description: errorText(error, "Something went wrong. Please try again."),
          variant: "error",
        });
    } finally {
      setCustomBusy(false);
    }
  };

  if (!wallet) return <p className="text-neutral-400">Loading your wallet…</p>;
  return (
    <div className="flex flex-col gap-4">
      <section aria-label="Zidoz" className="rounded-lg border border-neutral-800 p-4" data-testid="wallet-card">
        <p className="text-2xl font-semibold tabular-nums">{wallet.total.toLocaleString()} Zidoz</p>
        {wallet.plan > 0 && wallet.topup > 0 && (
          <p className="text-xs text-neutral-400">
            {wallet.plan.toLocaleString()} plan + {wallet.topup.toLocaleString()} topup
          </p>
        )}
        <button className={cn(buttonClass.primary, "mt-3")} onClick={() => setTopUpOpen(true)}>
          Top up Zidoz
        </button>
      </section>
      <section aria-label="Recent transactions">
        {wallet.recent.length === 0 ? (
          <p className="text-neutral-500">No transactions yet.</p>
        ) : (
          <ul className="flex flex-col gap-1">
            {wallet.recent.map((t) => (
              <li key={t.id} className="flex items-center gap-3 text-xs">
                <span className="text-neutral-500">{t.created_at.slice(0, 10)}</span>
                <span className="rounded bg-neutral-800 px-1.5">{transactionBadge(t)}</span>
                <span className={cn("ml-auto tabular-nums", t.amount > 0 && "text-emerald-400")}>{signedAmount(t.amount)}</span>
              </li>
            ))}
          </ul>
        )}
        <button className={cn(buttonClass.secondary, "mt-2")}>View full ledger</button>
      </section>
      <section aria-label="Custom amount" className="rounded-lg border border-neutral-800 p-4">
        <label htmlFor="custom-topup" className="text-xs text-neutral-400">
          Custom amount
        </label>
        <div className="mt-1 flex items-center gap-2">
          <input
            id="custom-topup"
            type="number"
            min={CUSTOM_TOPUP_MIN}
            max={CUSTOM_TOPUP_MAX}
            step={1000}
            className={cn(inputClass, "w-40")}
            value={customText}
            onChange={(e) => setCustomText(e.target.value)}
          />
          <span className="tabular-nums text-neutral-300">= {price ?? "—"}</span>
          <button className={buttonClass.primary} disabled={price === null || customBusy} onClick={() => void customTopUp()}>
            Top up
          </button>
        </div>
        {price === null && <p className="mt-1 text-xs text-amber-300">Enter a value between 1,000 and 500,000 Zidoz.</p>}
        <p className="mt-1 text-xs text-neutral-500">1,000–500,000 Zidoz, in steps of 1,000.</p>
      </section>
      <TopUpDialog open={topUpOpen} onOpenChange={setTopUpOpen} />
    </div>
  );
}
