import { Check } from "lucide-react";
import { Dialog } from "../../shell/Dialog";
import { cn } from "../../shell/cn";
import { SETTINGS_PANES, useSettingsStore, type SettingsPaneId } from "../stores";
import { AccountPane } from "./AccountPane";
import { HoneyPane } from "./HoneyPane";
import { SecurityPane } from "./SecurityPane";
import { SubscriptionPane } from "./SubscriptionPane";

const TITLES: Record<SettingsPaneId, string> = {
  subscription: "Subscription",
  honey: "Zidoz",
  account: "Account",
  security: "Security",
  appearance: "Appearance",
};

function AppearancePane() {
  const tiles = [
    { name: "Dark", active: true },
    { name: "Light", active: false },
    { name: "System", active: false },
  ];
  return (
    <div>
      <p className="text-neutral-400">Quellorn is dark-first. Light and custom themes are on the way.</p>
      <div className="mt-3 flex gap-2">
        {tiles.map((t) => (
          <div key={t.name} className={cn("flex-1 rounded-lg border p-3", t.active ? "border-emerald-500" : "border-neutral-800 opacity-60")}>
            <p className="flex items-center gap-1 font-medium">
              {t.name} {t.active && <Check className="h-3.5 w-3.5 text-emerald-400" />}
            </p>
            {!t.active && <p className="text-xs text-neutral-500">Coming soon</p>}
          </div>
        ))}
      </div>
    </div>
  );
}

function Pane({ id }: { id: SettingsPaneId }) {
  switch (id) {
    case "subscription":
      return <SubscriptionPane />;
    case "honey":
      return <HoneyPane />;
    case "account":
      return <AccountPane />;
    case "security":
      return <SecurityPane />;
    case "appearance":
      return <AppearancePane />;
  }
}

export function SettingsDialog() {
  const { open, activePaneId, setActivePane, close } = useSettingsStore();
  return (
    <Dialog
      open={open}
      onOpenChange={(next) => !next && close()}
      title="Settings"
      description="Manage your subscription, Zidoz, account, security and appearance."
      descriptionHidden
      className="w-[52rem]"
    >
      <div className="flex min-h-[26rem] gap-5">
        <nav aria-label="Settings sections" className="w-40 shrink-0">
          <ul className="flex flex-col gap-0.5">
            {SETTINGS_PANES.map((id) => (
              <li key={id}>
                <button
                  type="button"
                  aria-current={id === activePaneId ? "page" : undefined}
                  className={cn(
                    "w-full rounded-md px-2 py-1.5 text-left text-neutral-400 hover:bg-neutral-800",
                    id === activePaneId && "bg-neutral-800 text-neutral-100",
                  )}
                  onClick={() => setActivePane(id)}
                >
                  {TITLES[id]}
                </button>
              </li>
            ))}
          </ul>
        </nav>
        <section aria-label={TITLES[activePaneId]} className="min-w-0 flex-1">
          <h2 className="mb-3 text-base font-semibold">{TITLES[activePaneId]}</h2>
          <Pane id={activePaneId} />
        </section>
      </div>
    </Dialog>
  );
}
