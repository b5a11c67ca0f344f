// Keeps the Zidoz balance current while the main screen shows: at once, every 30
// seconds and whenever the window gains focus. Failures are ignored.
import { useEffect } from "react";
import { fetchWallet } from "./billingApi";
import { useWalletStore } from "./stores";

export const WALLET_POLL_MS = 30_000;

export function useWalletPolling(): void {
  useEffect(() => {
    let alive = true;
    const refresh = () => {
      fetchWallet()
        .then((wallet) => {
          if (alive) useWalletStore.getState().hydrate(wallet.total);
        })
        .catch(() => {});
    };
    refresh();
    const timer = window.setInterval(refresh, WALLET_POLL_MS);
    window.addEventListener("focus", refresh);
    return () => {
      alive = false;
      window.clearInterval(timer);
      window.removeEventListener("focus", refresh);
    };
  }, []);
}
