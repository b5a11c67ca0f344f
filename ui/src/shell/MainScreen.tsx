// The main screen: title bar, the frame with the current hive's area, the overlays
// and the status bar.
import { useShallow } from "zustand/react/shallow";
import { useWalletPolling } from "../account-billing/walletPolling";
import { SettingsDialog } from "../account-billing/settings/SettingsDialog";
import { HomeScreen } from "../hives-home/HomeScreen";
import { WizardDialog } from "../hives-home/wizard/WizardDialog";
import { TaskBoard } from "../tasks/TaskBoard";
import { TaskDetailDrawer } from "../tasks/TaskDetailDrawer";
import { AppFrame } from "./frame/AppFrame";
import { currentHive, isHiveViewVisible, useOpenHivesStore } from "./hives/openHivesStore";
import { useMainScreenEffects } from "./mainScreenEffects";
import { StatusBar } from "./statusbar/StatusBar";
import { TitleBar } from "./titlebar/TitleBar";
import { useToast } from "./toast/Toaster";

function MainArea() {
  const { visible, hive } = useOpenHivesStore(
    useShallow((s) => ({ visible: isHiveViewVisible(s), hive: currentHive(s) })),
  );
  if (visible && hive) {
    return (
      <div className="flex min-h-0 flex-1 flex-col" data-dockview-host data-hive-id={hive.id}>
        <TaskBoard hiveId={hive.id} />
      </div>
    );
  }
  return <HomeScreen />;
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
      <WizardDialog />
      <TaskDetailDrawer />
      <StatusBar />
    </div>
  );
}
