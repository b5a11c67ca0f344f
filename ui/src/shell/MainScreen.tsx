// The main screen: title bar, the frame with the current hive's area, the overlays
// and the status bar.
import { Hexagon } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import { useWalletPolling } from "../account-billing/walletPolling";
import { SettingsDialog } from "../account-billing/settings/SettingsDialog";
import { AppFrame } from "./frame/AppFrame";
import { currentHive, isHiveViewVisible, useOpenHivesStore } from "./hives/openHivesStore";
import { useMainScreenEffects } from "./mainScreenEffects";
import { StatusBar } from "./statusbar/StatusBar";
import { TitleBar } from "./titlebar/TitleBar";
import { useToast } from "./toast/Toaster";

function MainArea() {
  const { visible, hive, loaded, count } = useOpenHivesStore(
    useShallow((s) => ({ visible: isHiveViewVisible(s), hive: currentHive(s), loaded: s.loaded, count: s.hives.length })),
  );
  if (visible && hive) {
    return (
      <div className="flex flex-1 items-center justify-center text-neutral-500" data-dockview-host data-hive-id={hive.id}>
        {hive.name}
      </div>
    );
  }
  return (
    <div className="flex flex-1 flex-col items-center justify-center gap-3 text-neutral-400" data-testid="home-view">
      <Hexagon className="h-10 w-10 text-emerald-500" />
      <h1 className="text-2xl font-semibold text-neutral-200">Welcome to Quellorn</h1>
      <p className="text-sm">
        {!loaded ? "Loading your Hives…" : count === 0 ? "No Hives open yet." : "Pick a Hive from the tabs above."}
      </p>
    </div>
  );
}

export function MainScreen() {
  const { toast } = useToast();
  useMainScreenEffects(toast);
  useWalletPolling();
  return (
    <div className="flex h-full w-full flex-col bg-neutral-950 font-sans text-neutral-200 antialiased" data-testid="main-screen">
      <TitleBar />
      <div className="flex min-h-0 flex-1">
        <AppFrame>
          <section aria-label="Main" className="flex min-h-0 flex-1">
            <MainArea />
          </section>
        </AppFrame>
      </div>
      <SettingsDialog />
      <StatusBar />
    </div>
  );
}
